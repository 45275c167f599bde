// The trace through the real packet pump, over a stream that records what each flush hands on:
// the lines of one packet leave in one flush once the packet has been handled, nothing of a
// packet is left in the buffer for later, and lines written outside a packet (the keys let go of
// when the driver stops) leave one by one as before. A replay's block of bytes leaves in one flush
// once all of its packets are handled, the same lines as packet by packet, and a stop request
// ends the block after the packet that saw it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "app/packet_pump.hpp"
#include "output/trace_output.hpp"
#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

using Flushes = std::vector<std::string>;

// Keeps what was written since the last flush apart from what each flush handed on.
class FlushRecorder final : public std::streambuf {
 public:
  Flushes flushes;
  std::string pending;

 private:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    if (!pending.empty()) flushes.push_back(pending);
    pending.clear();
    return 0;
  }
};

class Trace : public ::testing::Test {
 protected:
  Trace() { pump_.set_output_batch(&trace_); }

  void keymap(const char* line) { ASSERT_NE(keys_.parse(line), kNoChord) << line; }

  // The flushes the packets made.
  Flushes send(std::initializer_list<ChordCode> codes) {
    const std::size_t before = recorder_.flushes.size();
    for (ChordCode code : codes) {
      const Packet packet = encode_packet(code, MouseMode::Off, 0, 0);
      pump_.push(std::span<const std::uint8_t>(packet.data(), packet.size()));
    }
    return Flushes(recorder_.flushes.begin() + static_cast<std::ptrdiff_t>(before),
                   recorder_.flushes.end());
  }

  // The bytes of the packets, as a replay's block of them.
  static std::vector<std::uint8_t> block_of(std::initializer_list<ChordCode> codes) {
    std::vector<std::uint8_t> bytes;
    for (ChordCode code : codes) {
      const Packet packet = encode_packet(code, MouseMode::Off, 0, 0);
      bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
  }

  testing::KeymapHarness keys_;
  FlushRecorder recorder_;
  std::ostream out_{&recorder_};
  TraceOutput trace_{out_};
  HeldInput held_{trace_};
  OutputServices services_{&keys_.table, keys_.modifiers, &held_, &trace_};
  DriverState state_;
  PacketPump pump_{state_, services_, held_};
};

// Finger 1 on L, on M.
constexpr ChordCode kF1L = 0x01, kF1M = 0x02;

TEST_F(Trace, TheLinesOfAPacketLeaveTogetherOnceItIsHandled) {
  keymap("0 L000 = \"ab\"");
  EXPECT_EQ(send({kF1L}), Flushes{});
  EXPECT_EQ(send({0}), (Flushes{"chord 0x0001\n"
                                "key down 0x41 0x1e\nkey up 0x41 0x1e\n"
                                "key down 0x42 0x30\nkey up 0x42 0x30\n"}));
  EXPECT_EQ(recorder_.pending, "");
}

TEST_F(Trace, EachPacketIsFlushedOnItsOwn) {
  keymap("0 L000 = \"a\"");
  keymap("0 M000 = \"b\"");
  EXPECT_EQ(send({kF1L, 0, kF1M, 0}),
            (Flushes{"chord 0x0001\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n",
                     "chord 0x0002\nkey down 0x42 0x30\nkey up 0x42 0x30\n"}));
}

TEST_F(Trace, LinesOutsideAPacketLeaveOneByOne) {
  keymap("0 L000 = CONTROL+ALT+");
  send({kF1L, 0});
  const std::size_t before = recorder_.flushes.size();
  pump_.let_go_of_held();
  EXPECT_EQ(Flushes(recorder_.flushes.begin() + static_cast<std::ptrdiff_t>(before),
                    recorder_.flushes.end()),
            (Flushes{"key up 0x12 0x38\n", "key up 0x11 0x1d\n"}));
  EXPECT_EQ(recorder_.pending, "");
}

TEST_F(Trace, ABlockLeavesInOneFlushWithTheLinesOfEachPacket) {
  keymap("0 L000 = \"a\"");
  keymap("0 M000 = \"b\"");
  // Cut inside a packet: the framer carries the partial packet over to the next block.
  const std::vector<std::uint8_t> bytes = block_of({kF1L, 0, kF1M, 0, kF1L});
  const std::span<const std::uint8_t> all(bytes);
  const auto never = [] { return false; };
  EXPECT_TRUE(pump_.push_block(all.first(12), never));
  EXPECT_EQ(recorder_.flushes, (Flushes{"chord 0x0001\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n"}));
  EXPECT_TRUE(pump_.push_block(all.subspan(12), never));
  EXPECT_EQ(recorder_.flushes, (Flushes{"chord 0x0001\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n",
                                        "chord 0x0002\nkey down 0x42 0x30\nkey up 0x42 0x30\n"}));
  EXPECT_EQ(send({0}), (Flushes{"chord 0x0001\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n"}));
  EXPECT_EQ(recorder_.pending, "");
}

TEST_F(Trace, AStopRequestEndsTheBlockAfterItsPacket) {
  keymap("0 L000 = \"a\"");
  keymap("0 M000 = \"b\"");
  const std::vector<std::uint8_t> bytes = block_of({kF1L, 0, kF1M, 0});
  int packets = 0;
  // Asked after each packet: the stop comes while the second is handled.
  const auto stop_at_second = [&packets] { return ++packets == 2; };
  EXPECT_FALSE(pump_.push_block(bytes, stop_at_second));
  EXPECT_EQ(packets, 2);
  EXPECT_EQ(recorder_.flushes, (Flushes{"chord 0x0001\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n"}));
  EXPECT_EQ(recorder_.pending, "");
}

}  // namespace
}  // namespace plectrel
