#include <memory>

#include "platform/platform.hpp"
#include "platform/windows/input_services.hpp"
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

std::unique_ptr<SerialPort> make_serial_port() {
  return std::make_unique<WindowsSerialPort>();
}

}  // namespace plectrel

namespace plectrel {

bool prepare_terminal_output() {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) return false;
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

// A console window of its own, whose users know the driver's banner.
ConsoleStyle console_style() {
  return ConsoleStyle::Banner;
}

}  // namespace plectrel
