#include "core/device_link.hpp"

namespace plectrel {

int run_device_link(const std::vector<std::string>& /*ports*/, SerialPort* port,
                    PacketPump& /*pump*/, std::ostream& err) {
  if (port == nullptr) {
    err << "Plectrel not detected\n  no serial port support on this platform yet\n";
    return 1;
  }
  err << "Plectrel not detected\n";
  return 1;
}

}  // namespace plectrel
