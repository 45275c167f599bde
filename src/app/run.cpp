#include "app/run.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include "app/byte_recorder.hpp"
#include "app/command_line.hpp"
#include "app/device_link.hpp"
#include "app/keymap_report.hpp"
#include "app/packet_pump.hpp"
#include "app/reload.hpp"
#include "app/replay.hpp"
#include "app/startup.hpp"
#include "app/unsendable_keys.hpp"
#include "output/text_output.hpp"
#include "output/trace_output.hpp"

namespace plectrel {
namespace {

// The chosen output, and the observer of recognized chords where the output has one.
struct Output {
  std::unique_ptr<InputServices> input;
  ChordObserver* observer = nullptr;
};

Result<Output> open_output(const CommandLine& line, const RunEnvironment& env) {
  if (line.output == OutputKind::Trace) {
    auto trace = std::make_unique<TraceOutput>(env.out);
    ChordObserver* observer = trace.get();
    return Output{std::move(trace), observer};
  }
  if (line.output == OutputKind::Text)
    return Output{std::make_unique<TextOutput>(env.out), nullptr};
  const auto use = line.loads_only() ? SystemInputUse::LayoutOnly : SystemInputUse::Synthesize;
  auto system = env.open_system_input(SystemInputOptions{use, line.layout});
  if (!system) return system.error();
  return Output{std::move(system.value()), nullptr};
}

int replay_file(const std::string& path, PacketPump& pump, const RunEnvironment& env) {
  if (path == "-") {
    replay_stream(env.in, pump);
    return 0;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    env.err << "plectrel: cannot open replay file " << path << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  replay_stream(file, pump);
  return 0;
}

// SIGHUP (on Linux) reads the keymaps again, between two packets. Without it the driver runs on
// with the keymaps of start-up.
std::unique_ptr<ReloadRequests> listen_for_reloads(const RunEnvironment& env) {
  if (!env.listen_for_reload_requests) return nullptr;
  auto requests = env.listen_for_reload_requests();
  if (!requests) {
    env.err << "plectrel: " << requests.error().message << "\n";
    return nullptr;
  }
  return std::move(requests.value());
}

int link_or_replay(const CommandLine& line, Keymaps& keymaps, Output& output, PacketPump& pump,
                   const RunEnvironment& env) {
  const auto reload_requests = listen_for_reloads(env);
  std::optional<KeymapReload> reload;
  if (reload_requests) {
    reload.emplace(*reload_requests, KeymapSources{line.keymap_paths, env.default_keymap_path},
                   keymaps, *output.input, env.out);
    pump.set_between_packets(&*reload);
  }
  if (line.replay_path) return replay_file(*line.replay_path, pump, env);
  std::optional<ByteRecorder> recorder;
  if (line.record_path) {
    auto opened = ByteRecorder::open(*line.record_path, env.err);
    if (!opened) {
      env.err << "plectrel: " << opened.error().message << "\n";
      return 1;
    }
    recorder.emplace(std::move(opened.value()));
    pump.record_to(*recorder);
  }
  const auto& ports = line.ports.empty() ? env.default_ports : line.ports;
  auto port = env.make_serial_port();
  // The link runs until the program is stopped: what start-up printed must be out before it,
  // also when standard output is a pipe or a file, which buffer it.
  env.out.flush();
  return run_device_link(ports, port.get(), pump, env.err);
}

int drive(const CommandLine& line, Keymaps& keymaps, Output& output, const RunEnvironment& env) {
  switch_numlock_off(*output.input);
  DriverState state;  // recognizer codes 0, last code -1; tilt ring empty at index 0
  HeldInput held(*output.input);
  OutputServices services{&keymaps.table, keymaps.modifiers, &held, output.observer};
  PacketPump pump(state, services, held);
  const int status = link_or_replay(line, keymaps, output, pump, env);
  // However the driver ends (stopped, the replay at its end, the port failing), nothing it
  // pressed stays down behind it.
  pump.let_go_of_held();
  return status;
}

}  // namespace

int run_plectrel(const std::vector<std::string>& args, const RunEnvironment& env) {
  const CommandLine line = parse_command_line(args);
  for (const auto& warning : line.warnings) env.err << "plectrel: warning: " << warning << "\n";
  for (const auto& problem : line.problems) env.err << "plectrel: " << problem << "\n";
  if (!line.problems.empty()) return kCommandLineProblemStatus;
  if (line.mode == RunMode::Help) {
    env.out << usage_text();
    return 0;
  }
  if (line.mode == RunMode::Version) {
    env.out << "plectrel " << PLECTREL_VERSION << "\n";
    return 0;
  }

  // The dump goes to standard output, to be saved as a keymap; everything else then goes to
  // standard error.
  std::ostream& messages = line.mode == RunMode::Dump ? env.err : env.out;
  print_banner(messages);
  auto output = open_output(line, env);
  if (!output) {
    env.err << "plectrel: " << output.error().message << "\n";
    return 1;
  }
  Keymaps keymaps(*output.value().input);
  const KeymapLoadOutcome loaded = load_keymaps(line.keymap_paths, env.default_keymap_path, keymaps,
                                                *output.value().input, messages);
  if (line.mode == RunMode::Check) {
    warn_about_unsendable_keys(keymaps.table, *output.value().input, messages);
  }
  if (line.loads_only()) {
    return report_keymaps(line, keymaps, loaded, *output.value().input,
                          {messages, env.out, env.err});
  }
  if (!loaded.loaded) return 1;
  return drive(line, keymaps, output.value(), env);
}

}  // namespace plectrel
