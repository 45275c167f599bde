/*
 * Converts between the packet's five bytes and a chord code, a mode and two tilts centred on 256.
 * Encoding undoes decoding as long as invert_y is 0 and the values fit their fields.
 */
#include "recognizer/packet.hpp"

namespace plectrel {
namespace {

// Tilt readings are 9 bits; their bit 8 travels inverted, so a reading of 256 and up arrives
// with the flag clear.
constexpr std::int32_t kTiltCentre = 256;
constexpr std::int32_t kTiltBit8 = 0x100;

std::int32_t tilt_x_reading(const Packet& packet) {
  // With b3 = 0xD8 and b4 = 0x8F the low bits give 22 and the high ones 224; the flag is set, so
  // the reading stays 246 and tx becomes 10.
  std::int32_t reading = ((packet[3] >> 2) & 0x1F) | ((packet[4] & 0x07) << 5);
  if ((packet[4] & 0x08) == 0) reading += kTiltBit8;
  return reading;
}

std::int32_t tilt_y_reading(const Packet& packet) {
  std::int32_t reading = (packet[2] & 0x7F) | ((packet[3] & 0x01) << 7);
  if ((packet[3] & 0x02) == 0) reading += kTiltBit8;
  return reading;
}

}  // namespace

DecodedPacket decode_packet(const Packet& packet, std::int32_t invert_y) {
  DecodedPacket decoded;
  decoded.chord_code = (packet[0] & 0x7F) | ((packet[1] & 0x3F) << 7);
  decoded.mouse_mode = (packet[1] & 0x40) != 0;
  decoded.tx = kTiltCentre - tilt_x_reading(packet);
  const std::int32_t y_reading = tilt_y_reading(packet);
  // Swapping the operands negates the tilt, so the inverted range is -256 .. 255.
  decoded.ty = invert_y != 0 ? y_reading - kTiltCentre : kTiltCentre - y_reading;
  return decoded;
}

Packet encode_packet(ChordCode code, MouseMode mode, std::int32_t tx, std::int32_t ty) {
  // The mask keeps 9 bits: -255 gives 511 and 256 gives 0, but -256 would wrap to 0 and decode as
  // 256.
  const auto x = static_cast<std::uint32_t>(kTiltCentre - tx) & 0x1FF;
  const auto y = static_cast<std::uint32_t>(kTiltCentre - ty) & 0x1FF;
  const auto chord = static_cast<std::uint32_t>(code);
  Packet packet;
  packet[0] = static_cast<std::uint8_t>(chord & 0x7F);
  packet[1] =
      static_cast<std::uint8_t>(0x80 | (mode == MouseMode::On ? 0x40 : 0) | ((chord >> 7) & 0x3F));
  packet[2] = static_cast<std::uint8_t>(0x80 | (y & 0x7F));
  packet[3] = static_cast<std::uint8_t>(0x80 | ((x & 0x1F) << 2) | ((y & kTiltBit8) ? 0 : 0x02) |
                                        ((y >> 7) & 0x01));
  packet[4] = static_cast<std::uint8_t>(0x80 | ((x & kTiltBit8) ? 0 : 0x08) | ((x >> 5) & 0x07));
  return packet;
}

}  // namespace plectrel
