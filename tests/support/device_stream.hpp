#pragma once
// The bytes the device sends for a sequence of chord codes (one packet each, keyboard mode
// unless asked, tilt centred), and the keymap the link tests type with.
#include <initializer_list>
#include <string>
#include <vector>

#include "recognizer/packet.hpp"

namespace plectrel::testing {

inline std::string device_packets(std::initializer_list<ChordCode> codes,
                                  MouseMode mode = MouseMode::Off) {
  std::string bytes;
  for (ChordCode code : codes) {
    const Packet packet = encode_packet(code, mode, 0, 0);
    bytes.append(packet.begin(), packet.end());
  }
  return bytes;
}

// The same in mouse mode.
inline std::string mouse_packets(std::initializer_list<ChordCode> codes) {
  return device_packets(codes, MouseMode::On);
}

// Four idle packets: exactly the 20 bytes of a probe.
inline std::string idle_probe() {
  return device_packets({0, 0, 0, 0});
}

// The keymap the link tests drive the driver with, and what its trace prints for a tap of finger
// 2 on L and on M.
inline constexpr const char* kTwoLetterKeymap = "0 0L00 = \"a\"\n0 0M00 = \"b\"\n";
inline const std::vector<std::string> kTypedA = {"chord 0x0004", "key down 0x41 0x1e",
                                                 "key up 0x41 0x1e"};
inline const std::vector<std::string> kTypedB = {"chord 0x0008", "key down 0x42 0x30",
                                                 "key up 0x42 0x30"};

}  // namespace plectrel::testing
