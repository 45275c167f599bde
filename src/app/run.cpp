#include "app/run.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

#include "app/byte_recorder.hpp"
#include "app/command_line.hpp"
#include "app/console.hpp"
#include "app/device_link.hpp"
#include "app/keymap_reading.hpp"
#include "app/output_paths.hpp"
#include "app/packet_pump.hpp"
#include "app/reload.hpp"
#include "app/replay.hpp"
#include "app/startup.hpp"
#include "app/tape_file.hpp"
#include "app/typing_pause.hpp"
#include "base/file_path.hpp"
#include "keymap/keymaps.hpp"
#include "layout/us_layout_services.hpp"
#include "output/chord_tape.hpp"
#include "output/taped_input.hpp"
#include "output/text_output.hpp"
#include "output/trace_output.hpp"
#include "report/check_report.hpp"
#include "report/held_keys_warning.hpp"
#include "report/key_listing.hpp"
#include "report/keymap_report.hpp"
#include "report/port_listing.hpp"
#include "report/unsendable_keys.hpp"
#include "report/which.hpp"
#include "trainer/train_run.hpp"
#include "trainer/trainer.hpp"

namespace plectrel {
namespace {

// The chosen output, and the observer of recognized chords where the output has one.
struct Output {
  std::unique_ptr<InputServices> input;  // the keymaps are loaded against its layout
  ChordObserver* observer = nullptr;
  PacketOutputBatch* batch = nullptr;
  // With --tape: the tape, and the sink beside `input`'s that passes every event on to it.
  std::unique_ptr<TapeFile> tape_file;
  std::unique_ptr<StreamTapeLines> stream_lines;  // --output chords: where its tape goes
  std::unique_ptr<ChordTape> tape;
  std::unique_ptr<TapedInput> taped;

  // Where the events go.
  InputSink& sink() { return taped ? static_cast<InputSink&>(*taped) : *input; }
};

Output output_of(std::unique_ptr<InputServices> input, ChordObserver* observer = nullptr,
                 PacketOutputBatch* batch = nullptr) {
  Output output;
  output.input = std::move(input);
  output.observer = observer;
  output.batch = batch;
  return output;
}

Result<Output> open_chosen_output(const CommandLine& line, const RunEnvironment& env,
                                  std::ostream& out) {
  // The trainer types nothing: the keymaps are read for the US layout, as the trainer shows them.
  if (line.mode == RunMode::Train || line.mode == RunMode::Stats) {
    return output_of(std::make_unique<UsLayoutOnly>());
  }
  if (line.output == OutputKind::Trace) {
    auto trace = std::make_unique<TraceOutput>(out);
    ChordObserver* observer = trace.get();
    PacketOutputBatch* batch = trace.get();
    return output_of(std::move(trace), observer, batch);
  }
  if (line.output == OutputKind::Text) {
    auto text = std::make_unique<TextOutput>(out);
    PacketOutputBatch* batch = text.get();
    return output_of(std::move(text), nullptr, batch);
  }
  if (line.output == OutputKind::Chords) {
    auto lines = std::make_unique<StreamTapeLines>(out);
    auto tape = std::make_unique<ChordTape>(*lines);
    ChordObserver* observer = tape.get();
    Output chords = output_of(std::move(tape), observer, lines.get());
    chords.stream_lines = std::move(lines);
    return chords;
  }
  const auto use = line.loads_only() ? SystemInputUse::LayoutOnly : SystemInputUse::Synthesize;
  SystemInputOptions options;
  options.use = use;
  options.layout = line.layout;
  options.unicode_input = line.unicode_input;
  auto system = env.open_system_input(options);
  if (!system) return system.error();
  return output_of(std::move(system.value()));
}

// Whether the chosen output types, and so --tape is written.
bool types(const CommandLine& line) {
  return line.mode == RunMode::Drive || line.mode == RunMode::Replay;
}

// The chosen output, with the paper tape beside it when --tape asks for one. `tape`: the tape
// file when it was opened already (a FIFO), else null.
Result<Output> open_output(const CommandLine& line, const RunEnvironment& env, std::ostream& out,
                           const MessageSink& messages, std::unique_ptr<TapeFile> tape) {
  auto output = open_chosen_output(line, env, out);
  if (!output || !line.tape_path || !types(line)) return output;
  if (!tape) {
    auto file = TapeFile::open(*line.tape_path, messages);
    if (!file) return file.error();
    tape = std::move(file.value());
  }
  Output& taped = output.value();
  taped.tape_file = std::move(tape);
  taped.tape = std::make_unique<ChordTape>(*taped.tape_file);
  taped.taped = std::make_unique<TapedInput>(*taped.input, taped.observer, *taped.tape);
  taped.observer = taped.taped.get();
  return output;
}

// When the environment has no source of process events: only the program itself asks for a
// stop, nothing for a reload, and the signals keep their default action.
class NoProcessEvents final : public ProcessEvents {
 public:
  bool stop_requested() const override { return stop_requested_; }
  void request_stop() override { stop_requested_ = true; }
  bool take_reload_request() override { return false; }
  void wait(std::chrono::milliseconds delay) override {
    if (!stop_requested_) std::this_thread::sleep_for(delay);
  }

 private:
  bool stop_requested_ = false;
};

std::unique_ptr<ProcessEvents> listen_for_process_events(const RunEnvironment& env,
                                                         const Console& console) {
  if (env.listen_for_process_events) {
    auto events = env.listen_for_process_events();
    if (events) return std::move(events.value());
    console.diagnostics.error("plectrel: " + events.error().message + "\n");
  }
  return std::make_unique<NoProcessEvents>();
}

int replay_file(const std::string& path, PacketPump& pump, ProcessEvents& events,
                const RunEnvironment& env, const Console& console) {
  auto source = env.open_replay_source(path, events);
  if (!source) {
    console.diagnostics.error("plectrel: cannot open replay file " + path + ": " +
                              source.error().message + "\n");
    return 1;
  }
  const std::string name = path == "-" ? "standard input" : path;
  return replay(*source.value(), name, pump, events, env.err);
}

// `recorder`: the --record file when it was opened already (a FIFO), else null.
int link_or_replay(const CommandLine& line, PacketPump& pump, ProcessEvents& events,
                   ByteRecorder* recorder, std::ostream& out, const RunEnvironment& env,
                   const Console& console) {
  if (line.replay_path) return replay_file(*line.replay_path, pump, events, env, console);
  std::optional<ByteRecorder> opened_here;
  if (recorder == nullptr && line.record_path) {
    auto opened = ByteRecorder::open(*line.record_path, env.err);
    if (!opened) {
      console.diagnostics.error("plectrel: " + opened.error().message + "\n");
      return 1;
    }
    recorder = &opened_here.emplace(std::move(opened.value()));
  }
  if (recorder != nullptr) pump.record_to(*recorder);
  const auto& ports = line.ports.empty() ? env.default_ports : line.ports;
  auto port = env.make_serial_port(events);
  if (port) port->set_silence_timeout(line.silence_timeout);
  // The link runs until the program is stopped: what start-up printed must be out before it,
  // also when standard output is a pipe or a file, which buffer it.
  out.flush();
  return run_device_link(
      ports, port.get(), pump, events,
      {console.diagnostics, env.alert_not_detected, env.list_serial_ports, env.watcher},
      line.when_absent);
}

int drive(const CommandLine& line, Keymaps& keymaps, Output& output, ProcessEvents& events,
          ByteRecorder* recorder, std::ostream& out, const RunEnvironment& env,
          const Console& console) {
  switch_numlock_off(*output.input, output.sink());
  DriverState state;  // recognizer codes 0, last code -1; tilt ring empty at index 0
  state.settings = line.driver_settings;
  HeldInput held(output.sink());
  OutputServices services{&keymaps.table, keymaps.modifiers, &held, output.observer};
  PacketPump pump(state, services, held);
  // A reload request (SIGHUP on Linux) reads the keymaps again, between two packets.
  const ReloadReader reload_reader = [&](std::chrono::milliseconds wait) -> KeymapFileReader {
    if (!env.read_whole_file) return read_keymap_file;
    return bounded_keymap_reader(env.read_whole_file, events, wait);
  };
  KeymapReload reload(events, KeymapSources{line.keymap_paths, env.default_keymap_path}, keymaps,
                      *output.input, console.messages, reload_reader);
  // Pause typing, and after it the reload: a keymap is read again while paused too.
  TypingPause pause(events, reload);
  pump.set_between_packets(&pause);
  pump.set_output_batch(output.batch);
  pump.set_watcher(env.watcher);
  const int status = link_or_replay(line, pump, events, recorder, out, env, console);
  // However the driver ends (stopped, the replay at its end, the port failing), nothing it
  // pressed stays down behind it.
  pump.let_go_of_held();
  out.flush();
  return status;
}

std::string trainer_progress_path(const CommandLine& line, const RunEnvironment& env) {
  if (env.state_directory.empty()) return "";
  return progress_path(env.state_directory, line.keymap_paths, env.default_keymap_path);
}

std::string old_trainer_progress_path(const CommandLine& line, const RunEnvironment& env) {
  return old_progress_path(env.state_directory, line.keymap_paths, env.default_keymap_path);
}

// --seed N exactly; otherwise a seed that differs from run to run.
std::uint32_t trainer_seed(const CommandLine& line, const RunEnvironment& env) {
  if (line.seed) return *line.seed;
  return env.unpredictable_seed ? env.unpredictable_seed() : 1;
}

// The trainer counts its time in packets: one tick before each.
class TrainerClock final : public BetweenPackets {
 public:
  explicit TrainerClock(Trainer& trainer) : trainer_(trainer) {}
  void before_packet(PacketPump& /*pump*/) override { trainer_.before_packet(); }

 private:
  Trainer& trainer_;
};

// The trainer's output is its own (Trainer::keys): the chosen one, which reads the keymaps for
// the US layout, is not typed to.
// The trainer's text is read as the keymaps are: through the system, a FIFO's writer waited for
// beside the stop requests.
TextFileReader text_reader(const RunEnvironment& env, ProcessEvents& events,
                           const Console& console) {
  if (!env.read_whole_file) return read_text_file;
  return [&env, &events, &console](const std::string& path) -> Result<std::string> {
    FileReadLimits limits;
    limits.most = std::numeric_limits<std::uint64_t>::max();
    limits.waiting = [&] {
      console.diagnostics.information("plectrel: waiting for a writer of " + path +
                                      " to send the text to practise\n");
    };
    FileReading reading = env.read_whole_file(path, limits, events);
    if (reading.outcome == FileReading::Outcome::Read) return std::move(reading.bytes);
    if (reading.outcome == FileReading::Outcome::Stopped) return Error{"stopped"};
    return Error{reading.reason};
  };
}

int train(const CommandLine& line, Keymaps& keymaps, Output& /*output*/, ProcessEvents& events,
          ByteRecorder* recorder, std::ostream& out, const RunEnvironment& env,
          const Console& console) {
  const std::string path = trainer_progress_path(line, env);
  if (path.empty()) {
    console.diagnostics.warning(
        "plectrel: warning: no state directory: the progress is not kept\n");
  }
  // Everything that could keep the progress from being saved is said before the session.
  auto progress = path.empty() ? Result<ProgressFile>(ProgressFile{})
                               : open_progress_file(path, old_trainer_progress_path(line, env),
                                                    console.diagnostics);
  if (!progress) {
    console.diagnostics.error("plectrel: " + progress.error().message + "\n");
    return 1;
  }
  const ChordWays ways = find_chord_ways(keymaps.table, keymaps.modifiers);
  std::optional<TextDrill> drill;
  if (line.train_text_path) {
    auto read = read_text_drill(*line.train_text_path, ways, console.diagnostics,
                                text_reader(env, events, console));
    // Stopped while the text's bytes were waited for: the stop is taken as any other.
    if (events.stop_requested()) return 0;
    if (!read) {
      console.diagnostics.error("plectrel: " + read.error().message + "\n");
      return 1;
    }
    drill = std::move(read.value());
  }
  if (env.out_is_terminal && env.prepare_terminal) env.prepare_terminal();
  TrainerSettings settings{env.out_is_terminal ? Screen::Terminal : Screen::Lines,
                           trainer_seed(line, env)};
  if (drill) settings.text = &*drill;
  Trainer trainer(ways, progress.value().at_start, settings, out);
  DriverState state;
  state.settings = line.driver_settings;  // the hand practises with the timing it types with
  HeldInput held(trainer.keys());         // the trainer types nothing, so nothing is ever held
  OutputServices services{&keymaps.table, keymaps.modifiers, &held, &trainer};
  PacketPump pump(state, services, held);
  TrainerClock clock(trainer);
  pump.set_between_packets(&clock);
  trainer.start();
  const int status = link_or_replay(line, pump, events, recorder, out, env, console);
  trainer.finish();
  if (path.empty()) return status;
  if (const Status saved = save_progress(progress.value(), trainer.progress(), console.diagnostics);
      !saved) {
    console.diagnostics.error("plectrel: " + saved.error().message + "\n");
    return 1;
  }
  out << "Progress kept in " << progress.value().path << "\n";
  return status;
}

int report_training(const CommandLine& line, const Keymaps& keymaps, std::ostream& out,
                    const RunEnvironment& env, const Console& console) {
  const std::string path = trainer_progress_path(line, env);
  if (path.empty()) {
    console.diagnostics.error("plectrel: no state directory: there is no progress\n");
    return 1;
  }
  const std::string file = progress_to_report(path, old_trainer_progress_path(line, env));
  const auto progress = load_progress(file);
  if (!progress) {
    console.diagnostics.error("plectrel: " + progress.error().message + "\n");
    return 1;
  }
  write_progress_report(progress.value(), find_chord_ways(keymaps.table, keymaps.modifiers), file,
                        out);
  return 0;
}

// The files the modes that read the device open at start: the keymaps through `read`, and the
// tape when it was opened already (a FIFO).
struct DriverFiles {
  KeymapFileReader read;
  std::unique_ptr<TapeFile> tape;
};

// Every mode that reads the keymaps starts so: the greeting, the output, and the keymaps loaded
// for it (their faulty lines to `report` when there is one); then `then` with them. A file that
// could not be read whole leaves a keymap that is not the one written: then nothing more. A stop
// requested while a keymap was waited for ends it as any stop does.
template <typename Then>
int with_keymaps(const CommandLine& line, const RunEnvironment& env, std::ostream& out,
                 const Console& console, LineReport* report, const Then& then,
                 DriverFiles files = {read_keymap_file, nullptr}) {
  greet(console);
  auto output = open_output(line, env, out, console.diagnostics, std::move(files.tape));
  if (!output) {
    console.diagnostics.error("plectrel: " + output.error().message + "\n");
    return 1;
  }
  Keymaps keymaps(*output.value().input);
  const KeymapLoadOutcome loaded =
      load_keymaps(line.keymap_paths, env.default_keymap_path, keymaps, *output.value().input,
                   console.messages, console.diagnostics, report, files.read);
  if (loaded.abandoned) return 0;
  if (loaded.unread_files > 0) return 1;
  return then(output.value(), keymaps, loaded);
}

// --list-keys: the key names as the chosen output knows them; no keymap is read.
int list_keys(const CommandLine& line, const RunEnvironment& env, const Console& console) {
  auto output = open_chosen_output(line, env, env.out);
  if (!output) {
    console.diagnostics.error("plectrel: " + output.error().message + "\n");
    return 1;
  }
  print_key_names(*output.value().input, env.out);
  return 0;
}

// --check: the faulty lines, the keys this system cannot send or that stay held, the characters
// typed, and the summary.
int check_keymaps(const CommandLine& line, const RunEnvironment& env, const Console& console) {
  CheckReport check_report(console.messages);
  return with_keymaps(line, env, env.out, console, &check_report,
                      [&](Output& output, const Keymaps& keymaps, const KeymapLoadOutcome& loaded) {
                        warn_about_unsendable_keys(keymaps.table, *output.input,
                                                   check_report.places(), console.messages);
                        warn_about_held_keys(keymaps.table, keymaps.key_names,
                                             check_report.places(), console.messages);
                        return report_keymaps(
                            {KeymapListing::Characters, line.chart_path, line.card_path}, keymaps,
                            loaded, *output.input,
                            {console.messages, env.out, console.diagnostics});
                      });
}

// --dump (KeymapListing::Dump) and the charts (KeymapListing::None).
int report_on_keymaps(const CommandLine& line, KeymapListing listing, const RunEnvironment& env,
                      const Console& console) {
  return with_keymaps(line, env, env.out, console, nullptr,
                      [&](Output& output, const Keymaps& keymaps, const KeymapLoadOutcome& loaded) {
                        return report_keymaps({listing, line.chart_path, line.card_path}, keymaps,
                                              loaded, *output.input,
                                              {console.messages, env.out, console.diagnostics});
                      });
}

int show_which(const CommandLine& line, const RunEnvironment& env, const Console& console) {
  return with_keymaps(
      line, env, env.out, console, nullptr,
      [&](Output& /*output*/, const Keymaps& keymaps, const KeymapLoadOutcome& loaded) {
        if (!loaded.loaded) return 1;
        const auto drawings = env.out_is_terminal ? Drawings::With : Drawings::Without;
        if (env.out_is_terminal && env.prepare_terminal) env.prepare_terminal();
        return print_which(*line.which_text, find_chord_ways(keymaps.table, keymaps.modifiers),
                           drawings, env.out, env.err);
      });
}

int show_training(const CommandLine& line, const RunEnvironment& env, const Console& console) {
  return with_keymaps(
      line, env, env.out, console, nullptr,
      [&](Output& /*output*/, const Keymaps& keymaps, const KeymapLoadOutcome& loaded) {
        if (!loaded.loaded) return 1;
        return report_training(line, keymaps, env.out, env, console);
      });
}

// A write to standard output that failed fails the program, even when all else went well.
int with_output_checked(int status, std::ostream& out, const MessageSink& diagnostics) {
  errno = 0;
  out.flush();
  if (out) return status;
  const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
  diagnostics.error("plectrel: cannot write standard output" + reason + "\n");
  return 1;
}

// The same for standard output written through `watched`. A reader that went away ends the
// driver as a stop request does; only a failed write fails it.
int with_output_checked(int status, const WatchedOutput& watched, const MessageSink& diagnostics) {
  const auto& failure = watched.failure();
  if (!failure || failure->kind == OutputFailure::Kind::ReaderGone) return status;
  diagnostics.error("plectrel: cannot write standard output: " + failure->reason + "\n");
  return 1;
}

// --reload and --quit: the answer of the session's running driver.
int ask_running_driver(SessionRequest request, const RunEnvironment& env, const Console& console) {
  const auto outcome =
      env.ask_session_driver ? env.ask_session_driver(request) : SessionRequestOutcome::NoneRunning;
  switch (outcome) {
    case SessionRequestOutcome::Done:
      return 0;
    case SessionRequestOutcome::NoneRunning:
      console.diagnostics.error("no plectrel is running\n");
      return 1;
    case SessionRequestOutcome::StillRunning:
      console.diagnostics.error("plectrel: the running plectrel was asked to stop, and has not\n");
      return 1;
  }
  return 1;
}

// Whether this run reads the keyboard on a serial port, which one copy at a time may do.
bool reads_the_device(const CommandLine& line) {
  return line.mode == RunMode::Drive || (line.mode == RunMode::Train && !line.replay_path);
}

// --list-ports: the ports present, or a warning that there is none.
int list_ports(const RunEnvironment& env, const Console& console) {
  const auto ports =
      env.list_serial_ports ? env.list_serial_ports() : std::vector<PresentSerialPort>{};
  print_serial_ports(ports, env.out);
  if (ports.empty()) console.diagnostics.warning("plectrel: no serial ports found\n");
  return 0;
}

// What reads the device's bytes once the keymaps are loaded: the driver or the trainer.
using BytesReader = int (*)(const CommandLine& line, Keymaps& keymaps, Output& output,
                            ProcessEvents& events, ByteRecorder* recorder, std::ostream& out,
                            const RunEnvironment& env, const Console& console);

bool is_fifo(const std::string& path) {
  std::error_code unknown;
  return std::filesystem::is_fifo(file_path(path), unknown);
}

// The driver reads its keymaps through the system, waiting for a FIFO's writer beside the stop
// requests and saying so.
KeymapFileReader keymap_reader_at_start(const RunEnvironment& env, ProcessEvents& events,
                                        const Console& console) {
  if (!env.read_whole_file) return read_keymap_file;
  return waiting_keymap_reader(env.read_whole_file, events, [&console](const std::string& path) {
    console.diagnostics.information("plectrel: waiting for a writer of " + path +
                                    " to send the keymap\n");
  });
}

// The modes that read the device (or a replay): the process events, the session's one driver,
// standard output watched; then start-up and `reader`.
int run_reader(const CommandLine& line, const RunEnvironment& env, const Console& console,
               BytesReader reader) {
  // The outputs that are FIFOs are opened while the stop signals still end the program at once:
  // a FIFO is opened for writing only once a reader has it open, and the open cannot watch for
  // them.
  std::optional<ByteRecorder> recorder;
  if (line.record_path && is_fifo(*line.record_path)) {
    console.diagnostics.information("plectrel: waiting for a reader of the FIFO " +
                                    *line.record_path + " to record to\n");
    auto opened = ByteRecorder::open(*line.record_path, env.err);
    if (!opened) {
      console.diagnostics.error("plectrel: " + opened.error().message + "\n");
      return 1;
    }
    recorder.emplace(std::move(opened.value()));
  }
  std::unique_ptr<TapeFile> tape;
  if (line.tape_path && types(line) && is_fifo(*line.tape_path)) {
    console.diagnostics.information("plectrel: waiting for a reader of the FIFO " +
                                    *line.tape_path + " to write the tape to\n");
    auto opened = TapeFile::open(*line.tape_path, console.diagnostics);
    if (!opened) {
      console.diagnostics.error("plectrel: " + opened.error().message + "\n");
      return 1;
    }
    tape = std::move(opened.value());
  }
  // From here on the driver runs. The events come first, so that even the first write to the
  // output can end on a stop request.
  const auto events = listen_for_process_events(env, console);
  if (reads_the_device(line)) {
    const auto claimed = events->become_session_driver();
    if (!claimed) {
      console.diagnostics.error("plectrel: " + claimed.error().message + "\n");
      return 1;
    }
    if (!claimed.value()) {
      console.diagnostics.error("plectrel is already running (use plectrel --quit to stop it)\n");
      return 1;
    }
  }
  const auto watched = env.watch_standard_output ? env.watch_standard_output(*events) : nullptr;
  std::ostream& out = watched ? watched->stream() : env.out;
  // Its messages go where the driver's output goes.
  const Console driver_console = console_for(env.console, line, out, env.err, env.err_marks);
  int status = with_keymaps(
      line, env, out, driver_console, nullptr,
      [&](Output& output, Keymaps& keymaps, const KeymapLoadOutcome& loaded) {
        if (!loaded.loaded) return 1;
        if (const std::string layout = output.input->layout_description(); !layout.empty()) {
          driver_console.diagnostics.information("plectrel: typing text for the keyboard layout " +
                                                 layout + "\n");
        }
        return reader(line, keymaps, output, *events, recorder ? &*recorder : nullptr, out, env,
                      driver_console);
      },
      {keymap_reader_at_start(env, *events, driver_console), std::move(tape)});
  out.flush();
  status = watched ? with_output_checked(status, *watched, console.diagnostics)
                   : with_output_checked(status, env.out, console.diagnostics);
  events->clean_up_done();
  return status;
}

}  // namespace

int run_plectrel(const std::vector<std::string>& args, const RunEnvironment& env) {
  const CommandLine line = parse_command_line(args, env.system);
  const Console console = console_for(env.console, line, env.out, env.err, env.err_marks);
  for (const auto& warning : line.warnings) {
    console.diagnostics.warning("plectrel: warning: " + warning + "\n");
  }
  for (const auto& problem : line.problems)
    console.diagnostics.error("plectrel: " + problem + "\n");
  if (!line.problems.empty()) return kCommandLineProblemStatus;
  std::vector<OutputFile> outputs = output_files(line);
  if (line.mode == RunMode::Train) {
    // Written as PATH.new, then renamed over PATH.
    if (const std::string path = trainer_progress_path(line, env); !path.empty()) {
      outputs.push_back({"the trainer's progress file", path});
      outputs.push_back({"the trainer's progress file", path + ".new"});
    }
  }
  const auto clashes = outputs_that_are_inputs(
      outputs, input_files(line, env.default_keymap_path, env.default_ports));
  for (const auto& clash : clashes) console.diagnostics.error("plectrel: " + clash + "\n");
  if (!clashes.empty()) return kCommandLineProblemStatus;
  switch (line.mode) {
    case RunMode::Help:
      env.out << usage_text(env.system);
      return with_output_checked(0, env.out, console.diagnostics);
    case RunMode::Version:
      env.out << "plectrel " << PLECTREL_VERSION << "\n";
      return with_output_checked(0, env.out, console.diagnostics);
    case RunMode::Reload:
      return ask_running_driver(SessionRequest::Reload, env, console);
    case RunMode::Quit:
      return ask_running_driver(SessionRequest::Quit, env, console);
    case RunMode::ListPorts:
      return with_output_checked(list_ports(env, console), env.out, console.diagnostics);
    case RunMode::ListKeys:
      return with_output_checked(list_keys(line, env, console), env.out, console.diagnostics);
    case RunMode::Check:
      return with_output_checked(check_keymaps(line, env, console), env.out, console.diagnostics);
    case RunMode::Dump:
      return with_output_checked(report_on_keymaps(line, KeymapListing::Dump, env, console),
                                 env.out, console.diagnostics);
    case RunMode::Chart:
      return with_output_checked(report_on_keymaps(line, KeymapListing::None, env, console),
                                 env.out, console.diagnostics);
    case RunMode::Which:
      return with_output_checked(show_which(line, env, console), env.out, console.diagnostics);
    case RunMode::Stats:
      return with_output_checked(show_training(line, env, console), env.out, console.diagnostics);
    case RunMode::Drive:
    case RunMode::Replay:
      return run_reader(line, env, console, drive);
    case RunMode::Train:
      return run_reader(line, env, console, train);
  }
  return 1;
}

}  // namespace plectrel
