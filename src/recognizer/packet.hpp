#pragma once
// The device's 5-byte packet: chord code, mouse-mode bit and two 9-bit tilt readings.
//   b0: bit 7 clear (start of packet), chord bits 0-6
//   b1: bit 7 set, bit 6 mouse mode, chord bits 12-7
//   b2: bit 7 set, tilt Y bits 0-6
//   b3: bit 7 set, tilt X bits 0-4 in bits 6-2, tilt Y bit 8 inverted in bit 1, tilt Y bit 7
//   b4: 0x80-0x8F, tilt X bit 8 inverted in bit 3, tilt X bits 5-7 in bits 2-0
#include <array>
#include <cstdint>

#include "keymap/chord_code.hpp"

namespace plectrel {

inline constexpr int kPacketSize = 5;

using Packet = std::array<std::uint8_t, kPacketSize>;

enum class MouseMode { Off, On };

struct DecodedPacket {
  ChordCode chord_code = 0;
  bool mouse_mode = false;
  std::int32_t tx = 0;  // centred tilt X, -255 .. 256
  std::int32_t ty = 0;  // centred tilt Y, sign reversed while invert-Y is set
};

// Masks the framing bits out; never tests them.
DecodedPacket decode_packet(const Packet& packet, std::int32_t invert_y);

// The packet the device sends for this state. tx and ty are centred values (-255 .. 256) as
// decoded with invert-Y clear; the result obeys the framing rules.
Packet encode_packet(ChordCode code, MouseMode mode, std::int32_t tx, std::int32_t ty);

// The framing rules a well-formed packet byte obeys at position 0..4.
constexpr bool byte_fits_position(std::uint8_t byte, int position) {
  if (position == 0) return (byte & 0x80) == 0;
  if (position == 4) return (byte & 0xF0) == 0x80;
  return (byte & 0x80) != 0;
}

}  // namespace plectrel
