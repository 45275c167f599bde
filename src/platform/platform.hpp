#pragma once
// What differs between operating systems, behind one set of factories. Each OS implements these
// in src/platform/<os>/; CMake picks the folder.
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/input_services.hpp"
#include "platform/process_events.hpp"
#include "platform/replay_source.hpp"
#include "platform/serial_port.hpp"

namespace plectrel {

// Where the keymap is read from when no "-f" file could be opened.
std::string default_keymap_path();

// The serial ports searched for the device when no --port is given (COM1 to COM3).
std::vector<std::string> default_serial_ports();

enum class SystemInputUse {
  LayoutOnly,  // only the layout is asked (--check): no device is created, nothing is typed
  Synthesize,  // the driver types through it
};

struct SystemInputOptions {
  SystemInputUse use = SystemInputUse::Synthesize;
  std::string layout;  // --layout: the keyboard layout to type text for; empty for the default
};

// The system's own input synthesis (the default output).
Result<std::unique_ptr<InputServices>> open_system_input(const SystemInputOptions& options);

// Starts taking the process's stop and reload requests; one such object per process, for its
// whole run. Until it exists (or when it cannot be made) the signals keep their default action.
Result<std::unique_ptr<ProcessEvents>> listen_for_process_events();

// A serial port whose waits end on the stop requests of `events`.
std::unique_ptr<SerialPort> make_serial_port(ProcessEvents& events);

// The bytes of a --replay ("-": standard input), with waits that end on the stop requests of
// `events`.
Result<std::unique_ptr<ReplaySource>> open_replay_source(const std::string& path,
                                                         ProcessEvents& events);

// Tells the user that no port passed the probe, beyond the report on standard error: the
// Windows message box, which returns once the user has closed it. Nothing on Linux.
void alert_not_detected();

// Whether standard output is a terminal (a console on Windows); when it is, it is also made ready
// for UTF-8 text, which the Windows console needs to be told.
bool prepare_terminal_output();

}  // namespace plectrel
