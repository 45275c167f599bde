// Pause typing through the real parser, packet handler and outputs: what is held is let go of
// at the pause; nothing is typed while paused, not even a chord begun before the pause; the
// stream stays framed, so a packet split by the pause arrives whole; the buttons still down
// when typing resumes type nothing when they are let go of, and the next chord types as ever.
// Beside it, the watcher of the NUM latch hears each change once.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/packet_pump.hpp"
#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

using Events = std::vector<std::string>;

// Finger 1 on L, finger 2 on L and M; NUM alone.
constexpr ChordCode kF1L = 0x01, kF2L = 0x04, kF2M = 0x08, kNumAlone = kThumbNum;

class TypingPauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* line : {"0 L000 = ENTER+", "0 0L00 = \"a\"", "0 0M00 = \"b\"",
                             "NUM 0000 = NUM_LOCK", "NUM 0L00 = \"4\""}) {
      ASSERT_NE(keys_.parse(line), kNoChord) << line;
    }
  }

  // The events that `action` made.
  template <typename Action>
  Events events_of(Action action) {
    const std::size_t before = keys_.input.events.size();
    action();
    return Events(keys_.input.events.begin() + static_cast<std::ptrdiff_t>(before),
                  keys_.input.events.end());
  }

  Events send(std::initializer_list<ChordCode> codes) {
    return events_of([&] {
      for (ChordCode code : codes) push(encode_packet(code, MouseMode::Off, 0, 0));
    });
  }

  void push(const Packet& packet) {
    pump_.push(std::span<const std::uint8_t>(packet.data(), packet.size()));
  }

  testing::KeymapHarness keys_;
  HeldInput held_{keys_.input};
  OutputServices services_{&keys_.table, keys_.modifiers, &held_, nullptr};
  DriverState state_;
  PacketPump pump_{state_, services_, held_};
};

const Events kTypedA = {"key down 0x41 0x1e", "key up 0x41 0x1e"};
const Events kTypedB = {"key down 0x42 0x30", "key up 0x42 0x30"};

TEST_F(TypingPauseTest, LetsGoOfWhatIsHeldAndTypesNothingUntilResumed) {
  EXPECT_EQ(send({kF1L, 0}), (Events{"key down 0x0d 0x1c"}));
  EXPECT_EQ(events_of([&] { pump_.pause_typing(); }), (Events{"key up 0x0d 0x1c"}));
  EXPECT_TRUE(pump_.typing_paused());
  EXPECT_EQ(send({0, kF2L, kF2L, 0, kF1L, 0}), Events{});
  pump_.resume_typing();
  EXPECT_FALSE(pump_.typing_paused());
  EXPECT_EQ(send({0, kF2M, 0}), kTypedB);
}

// A chord is typed when it is let go of: neither one pressed before the pause and let go of
// during it, nor one pressed during the pause and let go of after it, is typed, nor does a hold
// across the resume repeat.
TEST_F(TypingPauseTest, AChordAcrossThePauseOrTheResumeIsNotTyped) {
  EXPECT_EQ(send({0, kF2L, kF2L}), Events{});
  pump_.pause_typing();
  EXPECT_EQ(send({kF2L, 0, kF2M}), Events{});
  pump_.resume_typing();
  std::vector<ChordCode> held_long(40, kF2M);
  EXPECT_EQ(events_of([&] {
              for (ChordCode code : held_long) push(encode_packet(code, MouseMode::Off, 0, 0));
            }),
            Events{});
  EXPECT_EQ(send({0}), Events{});
  EXPECT_EQ(send({kF2L, 0}), kTypedA);
}

// The stream is framed through the pause: a packet whose first bytes came before it is joined
// to its last ones, and the next packets are read in step.
TEST_F(TypingPauseTest, ThePacketsStayFramedThroughThePause) {
  const Packet first = encode_packet(kF2L, MouseMode::Off, 0, 0);
  pump_.push(std::span<const std::uint8_t>(first.data(), 2));
  pump_.pause_typing();
  pump_.push(std::span<const std::uint8_t>(first.data() + 2, first.size() - 2));
  EXPECT_EQ(pump_.bytes_to_finish_packet(), kPacketSize);
  send({0, kF2L});
  pump_.resume_typing();
  EXPECT_EQ(send({0, kF2M, 0}), kTypedB);
}

class RecordingWatcher final : public DriverWatcher {
 public:
  void link_changed(LinkState, const std::string& port) override { seen.push_back("link " + port); }
  void num_latch_changed(bool latched) override { seen.push_back(latched ? "NUM on" : "NUM off"); }
  std::vector<std::string> seen;
};

TEST_F(TypingPauseTest, TheWatcherHearsEachChangeOfTheNumLatchOnce) {
  RecordingWatcher watcher;
  pump_.set_watcher(&watcher);
  send({0, kNumAlone, 0, 0});
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"NUM on"}));
  EXPECT_EQ(send({kF2L, 0}), (Events{"key down 0x34 0x05", "key up 0x34 0x05"}));  // "4"
  send({kNumAlone, 0});
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"NUM on", "NUM off"}));
}

}  // namespace
}  // namespace plectrel
