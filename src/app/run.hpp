#pragma once
// The whole program behind main: start-up, then replay or the device link.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/driver_watcher.hpp"
#include "base/message_sink.hpp"
#include "platform/platform.hpp"
#include "platform/serial_port_list.hpp"

namespace plectrel {

// What the program takes from its surroundings; main fills it from the platform, tests with
// fakes.
struct RunEnvironment {
  std::string default_keymap_path;
  std::vector<std::string> default_ports;
  std::ostream& out;
  std::ostream& err;
  std::function<Result<std::unique_ptr<InputServices>>(const SystemInputOptions&)>
      open_system_input;
  std::function<std::unique_ptr<SerialPort>(ProcessEvents&)> make_serial_port;
  std::function<Result<std::unique_ptr<ReplaySource>>(const std::string&, ProcessEvents&)>
      open_replay_source;
  // Made once the driver is to run (not for --check, --dump, --chart). May be empty: then
  // nothing asks the driver to stop or to read the keymaps again.
  std::function<Result<std::unique_ptr<ProcessEvents>>()> listen_for_process_events = nullptr;
  // Tells the user that the device was not found, beyond the report on `err` (may be empty).
  std::function<void()> alert_not_detected = nullptr;
  // Whether `out` is a terminal, where --which also draws the chords.
  bool out_is_terminal = false;
  ConsoleStyle console = ConsoleStyle::VersionLine;
  // Where the trainer keeps its progress; empty: nowhere, it is not kept.
  std::string state_directory{};
  // The trainer's targets when no --seed is given: asked only when the trainer runs, so that a
  // plain start reads no entropy (may be empty: then the seed is 1).
  std::function<std::uint32_t()> unpredictable_seed = nullptr;
  // Readies a terminal `out` for --which's drawings and the trainer's screen (may be empty).
  std::function<void()> prepare_terminal = nullptr;
  // `out` as the running driver writes it, its waits ending on a stop request (may be empty, or
  // give null: then `out` is written as it is).
  std::function<std::unique_ptr<WatchedOutput>(ProcessEvents&)> watch_standard_output = nullptr;
  // The serial ports present (--list-ports, and the ports not tried when no device is found).
  // May be empty: then none are known.
  std::function<std::vector<PresentSerialPort>()> list_serial_ports = nullptr;
  // How messages on `err` show their severity (the syslog priorities when it is the journal).
  SeverityMarks err_marks = SeverityMarks::None;
  // Asks the session's running driver (--reload, --quit); may be empty: then none is running.
  std::function<SessionRequestOutcome(SessionRequest)> ask_session_driver = nullptr;
  // The system whose options the command line has.
  OperatingSystem system = OperatingSystem::Linux;
  // Reads the keymap files while the driver runs, its waits ending on a stop request (may be
  // empty: then the C++ library reads them, as for --check).
  WholeFileReader read_whole_file = nullptr;
  // Told how the link to the keyboard fares and when the NUM latch changes, while the driver
  // runs (may be null: the messages say it).
  DriverWatcher* watcher = nullptr;
};

// `args` excludes the program name. Returns the exit status.
int run_plectrel(const std::vector<std::string>& args, const RunEnvironment& env);

}  // namespace plectrel
