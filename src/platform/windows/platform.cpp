#include <memory>

#include "platform/platform.hpp"
#include "platform/windows/input_services.hpp"
#include "platform/windows/message_box.hpp"
#include "platform/windows/process_events.hpp"
#include "platform/windows/replay_source.hpp"
#include "platform/windows/serial_port.hpp"
#include "platform/windows/wide_text.hpp"

// After the driver's headers, whose Windows constants the SDK's macros would replace.
#include <windows.h>
// After <windows.h>, which they need.
#include <bcrypt.h>
#include <shellapi.h>

namespace plectrel {

namespace {

// The console's output code page, set to UTF-8 for the program's life.
class Utf8ConsoleOutput final : public ConsoleSetting {
 public:
  explicit Utf8ConsoleOutput(UINT previous) : previous_(previous) {}
  ~Utf8ConsoleOutput() override { SetConsoleOutputCP(previous_); }

 private:
  UINT previous_;
};

bool is_console(DWORD standard_handle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standard_handle), &mode) != 0;
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_text(wide[i]));
  LocalFree(wide);
  return args;
}

std::unique_ptr<ConsoleSetting> show_utf8_on_console() {
  if (!is_console(STD_OUTPUT_HANDLE) && !is_console(STD_ERROR_HANDLE)) return nullptr;
  const UINT previous = GetConsoleOutputCP();
  if (previous == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == 0) return nullptr;
  return std::make_unique<Utf8ConsoleOutput>(previous);
}

OperatingSystem operating_system() {
  return OperatingSystem::Windows;
}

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

// The system's preferred generator, which never waits; the time and the process id should it
// fail.
std::uint32_t unpredictable_seed() {
  std::uint32_t seed = 0;
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) {
    return seed;
  }
  return GetTickCount() ^ (GetCurrentProcessId() * 2654435761u);
}

std::string state_directory() {
  // In UTF-16: the folder is under the user's profile, named after the user in any script.
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return utf8_text(std::wstring_view(path, length)) + "\\plectrel";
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
