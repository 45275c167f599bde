#include <memory>

#include "platform/platform.hpp"
#include "platform/windows/input_services.hpp"
#include "platform/windows/message_box.hpp"
#include "platform/windows/process_events.hpp"
#include "platform/windows/replay_source.hpp"
#include "platform/windows/serial_port.hpp"

// After the driver's headers, whose Windows constants the SDK's macros would replace.
#include <windows.h>

namespace plectrel {

std::string default_keymap_path() {
  return "c:\\plectrel\\plec_defaults.ini";
}

std::vector<std::string> default_serial_ports() {
  return {"COM1", "COM2", "COM3"};
}

// The layout questions of --check and the typing of the driver go to the same system services;
// asking the layout types nothing, so both uses get the same adapter. Windows types with the
// active layout itself, so --layout has nothing to choose here.
Result<std::unique_ptr<InputServices>> open_system_input(const SystemInputOptions& /*options*/) {
  return std::unique_ptr<InputServices>(std::make_unique<WindowsInputServices>());
}

Result<std::unique_ptr<ProcessEvents>> listen_for_process_events() {
  auto events = WindowsProcessEvents::listen();
  if (!events) return events.error();
  return std::unique_ptr<ProcessEvents>(std::move(events.value()));
}

namespace {

// The stop event of the process's console events, when that is what `events` is: the reads of
// the port and of a replay wait on it. Null for any other kind of events (their stops are then
// looked at between two reads only).
void* stop_event_of(ProcessEvents& events) {
  const auto* windows = dynamic_cast<const WindowsProcessEvents*>(&events);
  return windows != nullptr ? windows->stop_event() : nullptr;
}

}  // namespace

std::unique_ptr<SerialPort> make_serial_port(ProcessEvents& events) {
  return std::make_unique<WindowsSerialPort>(stop_event_of(events));
}

bool standard_output_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void prepare_terminal_output() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode) == 0) return;
  SetConsoleOutputCP(CP_UTF8);
  // The trainer redraws its screen with VT sequences, which the console reads only when told.
  SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

std::string state_directory() {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return std::string(path, length) + "\\plectrel";
}

Result<std::unique_ptr<ReplaySource>> open_replay_source(const std::string& path,
                                                         ProcessEvents& events) {
  auto source = WindowsReplaySource::open(path, stop_event_of(events));
  if (!source) return source.error();
  return std::unique_ptr<ReplaySource>(std::move(source.value()));
}

// The console, a pipe or a file, written by the C++ library as it is.
std::unique_ptr<WatchedOutput> watch_standard_output(ProcessEvents& /*events*/) {
  return nullptr;
}

void alert_not_detected() {
  show_not_detected_box();
}

// A console window of its own, whose users know the driver's banner.
ConsoleStyle console_style() {
  return ConsoleStyle::Banner;
}

// No journal: the console window is the reader.
bool error_stream_is_journal() {
  return false;
}

}  // namespace plectrel
