// Decoding the device's packets, encoding them back, and regaining the framing from a byte
// stream.
#include <gtest/gtest.h>

#include <vector>

#include "recognizer/packet.hpp"
#include "recognizer/packet_framer.hpp"

namespace plectrel {
namespace {

// One packet and what it must decode to. Byte 0 carries chord bits 0 to 6; byte 1 carries bits 7
// to 12 and, in its bit 6, the mouse mode. So 0x04 followed by 0x84 is 0x04 + (4 << 7) = 0x204.
struct DecodeCase {
  const char* name;
  Packet bytes;
  ChordCode code;
  bool mouse_mode;
  // A tilt is 256 minus a 9-bit reading whose top bit travels inverted. With all tilt bits clear
  // the reading is 256 and the tilt 0; the top bit alone gives reading 0, tilt 256; the other
  // eight alone give reading 511, tilt -255.
  std::int32_t tx;
  std::int32_t ty;           // invert-Y clear
  // The negated tilt Y, so its range becomes -256 to 255 instead of -255 to 256.
  std::int32_t ty_inverted;  // invert-Y set
};

// The last row has bit 7 wrong in all five bytes and still decodes, and bits 4 to 6 of its last
// byte leave tilt X at 0. Checking the framing is left to the framer.
const DecodeCase kDecodeCases[] = {
    {"centred and idle", {0x00, 0x80, 0x80, 0x80, 0x80}, 0, false, 0, 0, 0},
    {"all bits set", {0x7F, 0xFF, 0xFF, 0xFF, 0x8F}, 0x1FFF, true, 1, 1, -1},
    {"tilt X reading 0", {0x00, 0x80, 0x80, 0x80, 0x88}, 0, false, 256, 0, 0},
    {"tilt X reading 511", {0x00, 0x80, 0x80, 0xFC, 0x87}, 0, false, -255, 0, 0},
    {"tilt Y reading 0", {0x00, 0x80, 0x80, 0x82, 0x80}, 0, false, 0, 256, -256},
    {"tilt Y reading 511", {0x00, 0x80, 0xFF, 0x81, 0x80}, 0, false, 0, -255, 255},
    {"tilt Y bit 7 only", {0x00, 0x80, 0x80, 0x83, 0x80}, 0, false, 0, 128, -128},
    {"tilt X bits 0-4 from b3", {0x00, 0x80, 0x80, 0xFC, 0x88}, 0, false, 225, 0, 0},
    {"tilt X bits 5-7 from b4", {0x00, 0x80, 0x80, 0x80, 0x8F}, 0, false, 32, 0, 0},
    {"chord low bits from b0", {0x55, 0x80, 0x80, 0x80, 0x80}, 0x55, false, 0, 0, 0},
    {"chord high bits from b1", {0x04, 0x84, 0x80, 0x80, 0x80}, 0x204, false, 0, 0, 0},
    {"mouse-mode bit alone", {0x00, 0xC0, 0x80, 0x80, 0x80}, 0, true, 0, 0, 0},
    {"framing bits are not tested", {0x85, 0x05, 0x00, 0x00, 0x70}, 0x285, false, 0, 0, 0},
};

TEST(DecodePacket, ExtractsCodeModeAndCentredTilt) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    const DecodedPacket plain = decode_packet(c.bytes, 0);
    EXPECT_EQ(plain.chord_code, c.code);
    EXPECT_EQ(plain.mouse_mode, c.mouse_mode);
    EXPECT_EQ(plain.tx, c.tx);
    EXPECT_EQ(plain.ty, c.ty);
    // The second argument is the invert-Y flag: it must turn tilt Y and leave tilt X alone.
    const DecodedPacket inverted = decode_packet(c.bytes, 1);
    EXPECT_EQ(inverted.tx, c.tx);
    EXPECT_EQ(inverted.ty, c.ty_inverted);
  }
}

// Bit 7 must be clear in byte 0 and set in bytes 1 to 4. The round trips need this check beside
// them because decoding ignores bit 7 and would not notice a wrong one.
bool obeys_framing(const Packet& packet) {
  for (int i = 0; i < kPacketSize; ++i) {
    if (!byte_fits_position(packet[static_cast<std::size_t>(i)], i)) return false;
  }
  return true;
}

TEST(EncodePacket, IsTheInverseOfDecodingForEveryTilt) {
  int mismatches = 0;
  // -255 to 256 is all that nine bits can hold: 512 values on each axis, 262,144 pairs.
  for (std::int32_t tx = -255; tx <= 256; ++tx) {
    for (std::int32_t ty = -255; ty <= 256; ++ty) {
      const Packet packet = encode_packet(0, MouseMode::Off, tx, ty);
      const DecodedPacket decoded = decode_packet(packet, 0);
      if (decoded.tx != tx || decoded.ty != ty || !obeys_framing(packet)) {
        // Every mismatch is counted but only the first five are reported, so one wrong shift does
        // not flood the log.
        if (++mismatches <= 5) ADD_FAILURE() << "tx " << tx << " ty " << ty;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(EncodePacket, IsTheInverseOfDecodingForEveryCodeAndMode) {
  int mismatches = 0;
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    for (MouseMode mode : {MouseMode::Off, MouseMode::On}) {
      // The fixed tilt is not zero, so a chord or mode bit that spilled into the tilt bytes, or
      // wiped them, would show in tx or ty.
      const Packet packet = encode_packet(code, mode, -7, 100);
      const DecodedPacket decoded = decode_packet(packet, 0);
      const bool mouse = mode == MouseMode::On;
      if (decoded.chord_code != code || decoded.mouse_mode != mouse || decoded.tx != -7 ||
          decoded.ty != 100 || !obeys_framing(packet)) {
        if (++mismatches <= 5) ADD_FAILURE() << "code " << code << " mouse " << mouse;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Round trips would still pass if encoding and decoding shared the same mistake; these literal
// bytes, also found in the decode table, pin the format itself.
TEST(EncodePacket, MatchesTheDevicesBytes) {
  EXPECT_EQ(encode_packet(0, MouseMode::Off, 0, 0), (Packet{0x00, 0x80, 0x80, 0x80, 0x80}));
  EXPECT_EQ(encode_packet(0x1FFF, MouseMode::On, 1, 1), (Packet{0x7F, 0xFF, 0xFF, 0xFF, 0x8F}));
  EXPECT_EQ(encode_packet(0, MouseMode::Off, 256, 0), (Packet{0x00, 0x80, 0x80, 0x80, 0x88}));
}

struct Framed {
  std::vector<Packet> packets;
  // How many bytes of an unfinished packet the framer holds at the end; 0 means it waits for a
  // start byte.
  int position = 0;
};

Framed frame(const std::vector<std::uint8_t>& stream) {
  PacketFramer framer;
  Framed result;
  for (std::uint8_t byte : stream) {
    // A push yields a packet only on the byte that completes it, the fifth in sequence.
    if (auto packet = framer.push(byte)) result.packets.push_back(*packet);
  }
  result.position = framer.position();
  return result;
}

// 0x81 and 0x8F have bit 7 set, so neither can begin a packet; framing starts at 0x04.
TEST(PacketFramer, DropsContinuationBytesUntilAStartByte) {
  const Framed framed = frame({0x81, 0x8F, 0x04, 0x80, 0x81, 0x82, 0x83});
  ASSERT_EQ(framed.packets.size(), 1u);
  EXPECT_EQ(framed.packets[0], (Packet{0x04, 0x80, 0x81, 0x82, 0x83}));
}

// A byte with bit 7 clear at positions 1 to 4 is a packet start: a byte of the packet before
// it was lost, so that partial packet is dropped and counted, and framing goes on from there.
TEST(PacketFramer, APacketStartInsideAPacketDropsThePartialOne) {
  // In the second row the stream splits as 01, 02 81, 03 81 82, 04 81 82 83 and then a whole
  // packet from 05: four partial packets dropped, one framed.
  const struct {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::vector<Packet> packets;
    int position;  // of the packet being framed at the end
    // A partial packet is counted when the start byte that cuts it short arrives, so one still
    // open at the end adds nothing.
    std::uint64_t dropped;
  } kCases[] = {
      {"start at position 2",
       {0x04, 0x80, 0x05, 0x82, 0x83, 0x86, 0x87},
       {{0x05, 0x82, 0x83, 0x86, 0x87}},
       0,
       1},
      {"start at each of positions 1 to 4",
       {0x01, 0x02, 0x81, 0x03, 0x81, 0x82, 0x04, 0x81, 0x82, 0x83, 0x05, 0x81, 0x82, 0x83, 0x84},
       {{0x05, 0x81, 0x82, 0x83, 0x84}},
       0,
       4},
      // Byte 1 of a tilted packet lost: its tilt byte is not taken for the thumb bits.
      {"byte 1 lost",
       {0x10, 0x85, 0x86, 0x87, 0x10, 0x81, 0x85, 0x86, 0x87},
       {{0x10, 0x81, 0x85, 0x86, 0x87}},
       0,
       1},
      {"a partial packet at the end is not counted yet", {0x04, 0x80, 0x81}, {}, 3, 0},
      {"two starts in a row", {0x04, 0x05, 0x80}, {}, 2, 1},
  };
  for (const auto& c : kCases) {
    PacketFramer framer;
    std::vector<Packet> packets;
    for (std::uint8_t byte : c.stream) {
      if (auto packet = framer.push(byte)) packets.push_back(*packet);
    }
    EXPECT_EQ(packets, c.packets) << c.name;
    EXPECT_EQ(framer.position(), c.position) << c.name;
    EXPECT_EQ(framer.dropped_partial_packets(), c.dropped) << c.name;
  }
}

// Eight bytes 0x00 in a row, which the device never sends (two packet starts in a row), are a
// link-break marker: reported once, wherever the framing was, with nothing framed of them.
TEST(PacketFramer, ReportsEightZeroBytesInARowAsALinkBreak) {
  const std::vector<std::uint8_t> marker(kLinkBreakMarkerLength, 0x00);
  const struct {
    const char* name;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> marker;
    // The zeros must be consecutive: four, another byte and four more make eight in total but no
    // break.
    int breaks;
  } kCases[] = {
      {"at a packet boundary", {0x04, 0x80, 0x81, 0x82, 0x83}, marker, 1},
      {"inside a packet", {0x04, 0x80, 0x81}, marker, 1},
      {"after an idle packet's start", {0x00}, marker, 1},
      {"seven are not enough", {}, std::vector<std::uint8_t>(7, 0x00), 0},
      {"sixteen are two", {}, std::vector<std::uint8_t>(16, 0x00), 2},
      {"broken by a byte", {}, {0, 0, 0, 0, 0x80, 0, 0, 0, 0}, 0},
      {"broken by another start byte", {}, {0, 0, 0, 0, 0x01, 0, 0, 0, 0}, 0},
  };
  for (const auto& c : kCases) {
    PacketFramer framer;
    for (std::uint8_t byte : c.before) framer.push(byte);
    int breaks = 0;
    for (std::uint8_t byte : c.marker) {
      EXPECT_FALSE(framer.push(byte)) << c.name;
      // Asked after every byte so that two breaks in one stream are counted apart. In the row that
      // begins with a lone 0x00, the break falls on the marker's seventh byte, and the eighth must
      // not report it again.
      if (framer.take_link_break()) ++breaks;
    }
    EXPECT_EQ(breaks, c.breaks) << c.name;
    // Framing goes on from the next packet start.
    std::optional<Packet> packet;
    // The leading 0x80 ends the run of zeros, and 0x02 starts a packet even if a zero left a
    // partial one open. Each push overwrites the result, so the packet must be completed by the
    // very last byte.
    for (std::uint8_t byte : {0x80, 0x02, 0x80, 0x80, 0x80, 0x80}) packet = framer.push(byte);
    ASSERT_TRUE(packet) << c.name;
    EXPECT_EQ((*packet)[0], 0x02) << c.name;
  }
}

// The five bytes after the reset must come out as a packet of their own, with nothing kept from
// the three before.
TEST(PacketFramer, ResetForgetsAPartialPacket) {
  PacketFramer framer;
  for (std::uint8_t byte : {0x01, 0x80, 0x80}) EXPECT_FALSE(framer.push(byte));
  framer.reset();
  std::optional<Packet> packet;
  for (std::uint8_t byte : {0x02, 0x80, 0x80, 0x80, 0x80}) packet = framer.push(byte);
  ASSERT_TRUE(packet);
  EXPECT_EQ((*packet)[0], 0x02);
}

}  // namespace
}  // namespace plectrel
