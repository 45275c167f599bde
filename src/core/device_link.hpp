#pragma once
// The serial link: search the ports for the device, then read its bytes forever.
#include <ostream>
#include <string>
#include <vector>

#include "core/packet_pump.hpp"
#include "platform/serial_port.hpp"

namespace plectrel {

// Finds the device on the first of `ports` that passes the probe and feeds its bytes to the
// pump. Returns the process's exit status when the link ends (no device found: 1).
int run_device_link(const std::vector<std::string>& ports, SerialPort* port, PacketPump& pump,
                    std::ostream& err);

}  // namespace plectrel
