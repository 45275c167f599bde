#pragma once
// What differs between operating systems, behind one set of factories. Each OS implements these
// in src/platform/<os>/; CMake picks the folder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/file_reading.hpp"
#include "platform/input_services.hpp"
#include "platform/process_events.hpp"
#include "platform/replay_source.hpp"
#include "platform/serial_port.hpp"
#include "platform/watched_output.hpp"

namespace plectrel {

// The program's arguments after its name, as UTF-8 text. Windows reads them from its UTF-16
// command line (GetCommandLineW): `argv` holds them in the ANSI code page, which lacks most of
// the world's letters, so a file under C:\users\Δημήτρης could not even be named. Linux passes
// them as they are.
std::vector<std::string> program_arguments(int argc, char** argv);

// A setting of the console that lasts as long as the object: its destructor restores it.
class ConsoleSetting {
 public:
  virtual ~ConsoleSetting() = default;
};

// Makes the console show the UTF-8 text that the program writes (file names in any script) and
// gives it back its own code page at the end (Windows, when standard output or error is a
// console); null where nothing need be done (Linux terminals take UTF-8 as it is).
std::unique_ptr<ConsoleSetting> show_utf8_on_console();

// The system the program runs on, for the options that only one system has (--help lists only
// the system's own).
enum class OperatingSystem { Linux, Windows };

OperatingSystem operating_system();

// What `plectrel --reload` and `plectrel --quit` ask of the session's running driver, and the
// notification area's "Pause typing" (pause: it types nothing until resumed).
enum class SessionRequest { Reload, Quit, Pause, Resume };

enum class SessionRequestOutcome {
  Done,          // asked (a reload), or stopped (a quit: the driver has ended)
  NoneRunning,   // the session runs no driver
  StillRunning,  // a quit was asked, but the driver has not ended within its time
};

// Sends `request` to the driver of the user's session (Windows); a quit waits for the driver
// to end. Linux has none to ask: NoneRunning.
SessionRequestOutcome ask_session_driver(SessionRequest request);

// Where the keymap is read from when no "-f" file could be opened.
std::string default_keymap_path();

// The serial ports searched for the device when no --port is given (COM1 to COM3).
std::vector<std::string> default_serial_ports();

enum class SystemInputUse {
  LayoutOnly,  // only the layout is asked (--check): no device is created, nothing is typed
  Synthesize,  // the driver types through it
};

// How a character that no key of the layout makes is typed (Linux; Windows always has a way).
enum class UnicodeInput {
  None,        // it cannot be: the keymap line is rejected
  CtrlShiftU,  // the GTK/IBus Unicode entry: Ctrl+Shift+U, the hex digits, space
};

struct SystemInputOptions {
  SystemInputUse use = SystemInputUse::Synthesize;
  std::string layout;  // --layout: the keyboard layout to type text for; empty for the default
  UnicodeInput unicode_input = UnicodeInput::None;
  // Where the system keeps its keyboard layout, read when `layout` is empty (Linux); nothing for
  // the system's own file.
  std::optional<std::string> keyboard_settings_path;
  // The locale whose Compose table dead keys and the Compose key follow (Linux); nothing for the
  // one of the environment.
  std::optional<std::string> compose_locale;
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

// Reads the file at `path` whole within `limits`; the wait for its bytes ends on the stop
// requests of `events` (Linux: a FIFO or a terminal opens at once, and its bytes are waited for
// beside the signal descriptor).
FileReading read_whole_file(const std::string& path, const FileReadLimits& limits,
                            ProcessEvents& events);

// Standard output whose writes end on the stop requests of `events`; null where standard
// output is written as it is (Windows).
std::unique_ptr<WatchedOutput> watch_standard_output(ProcessEvents& events);

// Tells the user that no port passed the probe, beyond the report on standard error: the
// Windows message box, which returns once the user has closed it. Nothing on Linux.
void alert_not_detected();

// Whether standard output is a terminal (a console on Windows).
bool standard_output_is_terminal();

// Readies a terminal on standard output for the UTF-8 text and the VT sequences of --which and the
// trainer: the Windows console must be told; a Linux terminal takes them as they are. The driver
// itself leaves the console as it is.
void prepare_terminal_output();

// Where the program keeps what it learns of its user (the trainer's progress):
// $XDG_STATE_HOME/plectrel (or ~/.local/state/plectrel) on Linux, %LOCALAPPDATA%\plectrel on
// Windows. Empty when the system names no such place.
std::string state_directory();

// A seed that differs from run to run (the trainer's targets), from a source that never blocks:
// the system's random bytes where they are ready, else the time and the process id. Early in
// boot, where the service starts, the kernel's pool may not be ready yet.
std::uint32_t unpredictable_seed();

// How the program talks on its console.
enum class ConsoleStyle {
  // Windows: the banner first, and the start-up messages on standard output with it.
  Banner,
  // Linux: "plectrel VERSION" on standard error at start, and every message there too;
  // standard output carries only what was asked for.
  VersionLine,
};

ConsoleStyle console_style();

// Whether standard error is the systemd journal's stream: systemd names the stream it connected
// in JOURNAL_STREAM ("device:inode"), and a standard error redirected since is not it. Never on
// Windows.
bool error_stream_is_journal();

}  // namespace plectrel
