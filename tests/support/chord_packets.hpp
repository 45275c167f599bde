#pragma once
// The bytes the device sends for a run of keyboard-mode packets, one chord code each, no tilt.
#include <initializer_list>
#include <string>

#include "recognizer/packet.hpp"

namespace plectrel::testing {

inline std::string chord_packets(std::initializer_list<ChordCode> codes) {
  std::string stream;
  for (ChordCode code : codes) {
    const Packet packet = encode_packet(code, MouseMode::Off, 0, 0);
    stream.append(packet.begin(), packet.end());
  }
  return stream;
}

}  // namespace plectrel::testing
