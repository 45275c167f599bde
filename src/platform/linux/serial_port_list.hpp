#pragma once
// The serial ports of a Linux system: the UARTs the kernel found (ttyS with a port type), USB
// serial adapters (ttyUSB) and USB modems and boards (ttyACM), described from sysfs, with the
// stable names udev gives them under /dev/serial/by-id.
#include <string>

#include "platform/serial_port_list.hpp"

namespace plectrel {

// Where the listing looks: `system_root` holds class/tty (normally "/sys"), `device_root` the
// device nodes and serial/by-id (normally "/dev"). A test points them at a tree of its own.
struct SerialPortRoots {
  std::string system_root = "/sys";
  std::string device_root = "/dev";
};

std::vector<PresentSerialPort> list_serial_ports(const SerialPortRoots& roots);

}  // namespace plectrel
