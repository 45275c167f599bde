#include "platform/platform.hpp"

#include <unistd.h>

#include "platform/linux/serial_port.hpp"
#include "platform/linux/input_services.hpp"

namespace plectrel {

std::string default_keymap_path() {
  return "/etc/plectrel/plec_defaults.ini";
}

std::vector<std::string> default_serial_ports() {
  return {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"};
}

}  // namespace plectrel

namespace plectrel {

Result<std::unique_ptr<InputServices>> open_system_input(const SystemInputOptions& options) {
  return open_uinput_output(options);
}

std::unique_ptr<SerialPort> make_serial_port() {
  return std::make_unique<LinuxSerialPort>();
}

ConsoleStyle console_style() {
  return ConsoleStyle::VersionLine;
}

}  // namespace plectrel

namespace plectrel {

bool prepare_terminal_output() {
  return isatty(STDOUT_FILENO) == 1;
}

}  // namespace plectrel
