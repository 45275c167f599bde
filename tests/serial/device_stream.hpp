#pragma once
// The bytes the device sends for a sequence of chord codes: one packet each, keyboard mode,
// tilt centred.
#include <initializer_list>
#include <string>

#include "recognizer/packet.hpp"

namespace plectrel::testing {

inline std::string device_packets(std::initializer_list<ChordCode> codes) {
  std::string bytes;
  for (ChordCode code : codes) {
    const Packet packet = encode_packet(code, MouseMode::Off, 0, 0);
    bytes.append(packet.begin(), packet.end());
  }
  return bytes;
}

// Four idle packets: exactly the 20 bytes of a probe.
inline std::string idle_probe() {
  return device_packets({0, 0, 0, 0});
}

}  // namespace plectrel::testing
