// A replay's blocks take well-formed packets whole: over a stream with every kind of damage the
// framer knows (a lost byte, a stray byte, a link-break marker, a packet cut by the block's end),
// the trace of the blocks, whatever their size, must be the trace of the same bytes pushed one at
// a time, and the pump must be left at the same place in the stream.
#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/packet_pump.hpp"
#include "output/trace_output.hpp"
#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

constexpr ChordCode kF1L = 0x01, kF1M = 0x02, kF2L = 0x04;

void append(std::vector<std::uint8_t>& bytes, ChordCode code, MouseMode mode = MouseMode::Off,
            std::int32_t tx = 0, std::int32_t ty = 0) {
  const Packet packet = encode_packet(code, mode, tx, ty);
  bytes.insert(bytes.end(), packet.begin(), packet.end());
}

// Chords typed, repeated and pointed with, cut by each kind of fault.
std::vector<std::uint8_t> damaged_stream() {
  std::vector<std::uint8_t> bytes;
  append(bytes, kF1L);
  append(bytes, 0);
  append(bytes, kF1M);
  bytes.pop_back();  // a lost byte: the next start cuts the packet short, and F1M is never seen
  append(bytes, 0);
  append(bytes, 0);
  bytes.push_back(0x85);  // a stray byte between packets, dropped
  append(bytes, kF2L);
  for (int i = 0; i < 12; ++i) append(bytes, kF2L);  // held until it repeats
  append(bytes, 0);
  for (int i = 0; i < kLinkBreakMarkerLength; ++i) bytes.push_back(0x00);  // the link broke
  append(bytes, kF1L);
  bytes.insert(bytes.end() - 2, 0x01);  // a start inside a packet
  append(bytes, 0);
  for (int i = 0; i < 20; ++i) append(bytes, 0, MouseMode::On, 40 - 4 * i, 3 * i - 20);
  append(bytes, kF1L, MouseMode::On, 10, 10);  // a click
  append(bytes, 0, MouseMode::On, 10, 10);
  append(bytes, 0);
  append(bytes, kF1M);
  bytes.pop_back();  // the stream ends inside a packet
  return bytes;
}

// A keymap, a trace and the real pump, fresh for each way of feeding it.
struct TracedPump {
  TracedPump() {
    for (const char* line : {"0 L000 = \"a\"", "0 M000 = \"b\"", "0 0L00 = \"c\""}) {
      EXPECT_NE(keys.parse(line), kNoChord) << line;
    }
    pump.set_output_batch(&trace);
  }

  testing::KeymapHarness keys;
  std::ostringstream out;
  TraceOutput trace{out};
  HeldInput held{trace};
  OutputServices services{&keys.table, keys.modifiers, &held, &trace};
  DriverState state;
  PacketPump pump{state, services, held};
};

TEST(PacketBlocks, FrameAsTheSameBytesOneAtATime) {
  const std::vector<std::uint8_t> bytes = damaged_stream();
  TracedPump one_at_a_time;
  for (std::uint8_t byte : bytes) one_at_a_time.pump.push(byte);
  const std::string expected = one_at_a_time.out.str();
  ASSERT_NE(expected.find("chord 0x0004"), std::string::npos);  // the stream typed

  const auto never = [] { return false; };
  for (std::size_t block : {1, 2, 3, 4, 5, 6, 7, 9, 11, 64, 100000}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    TracedPump blocks;
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t at = 0; at < all.size(); at += block) {
      EXPECT_TRUE(blocks.pump.push_block(all.subspan(at, std::min(block, all.size() - at)), never));
    }
    EXPECT_EQ(blocks.out.str(), expected);
    EXPECT_EQ(blocks.pump.bytes_to_finish_packet(), one_at_a_time.pump.bytes_to_finish_packet());
  }
}

}  // namespace
}  // namespace plectrel
