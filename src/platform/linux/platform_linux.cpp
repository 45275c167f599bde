#include "platform/platform.hpp"

namespace plectrel {

std::string default_keymap_path() { return "/etc/plectrel/plec_defaults.ini"; }

std::vector<std::string> default_serial_ports() {
  return {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"};
}

}  // namespace plectrel
