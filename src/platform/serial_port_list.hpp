#pragma once
// The serial ports the system has, as --list-ports shows them and the "not detected" report
// names the ones it did not try. Each OS lists its own: Linux from sysfs and /dev, Windows from
// the devices the system names COMn.
#include <string>
#include <vector>

namespace plectrel {

struct PresentSerialPort {
  std::string path;                  // as --port takes it
  std::string description;           // what is known of it, for the user; may be empty
  std::vector<std::string> aliases;  // other names of the same port (stable links)
};

// The serial ports present now, sorted by path.
std::vector<PresentSerialPort> list_serial_ports();

}  // namespace plectrel
