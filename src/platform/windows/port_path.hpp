#pragma once
// The name a serial port is opened by. "COM1" to "COM9" are names of the Win32 namespace, but
// "COM10" and above are not: they open only in the device namespace, as "\\.\COM10", which
// people do not type. A name "COMn" is opened there whatever its number; any other name (a
// device path already, "\\.\COM12", or another device's name) as it is.
#include <string>

namespace plectrel {

std::string port_device_path(const std::string& port);

}  // namespace plectrel
