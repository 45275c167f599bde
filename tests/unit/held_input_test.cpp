// The keys and mouse buttons the driver holds down, through the real parser, packet handler and
// outputs: what a binding presses without releasing, and a drag in mouse mode, is let go of once,
// latest press first; what a later binding released is not released again; mouse mode knows its
// buttons are up afterwards; after a lost link no chord from before the loss is typed.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/packet_pump.hpp"
#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

using Events = std::vector<std::string>;

struct Packets {
  std::initializer_list<ChordCode> codes;
  MouseMode mode = MouseMode::Off;
};

class Held : public ::testing::Test {
 protected:
  void keymap(std::initializer_list<const char*> lines) {
    for (const char* line : lines) ASSERT_NE(keys_.parse(line), kNoChord) << line;
  }

  // Sends the packets and returns the events they made.
  Events send(const Packets& packets) {
    const std::size_t before = keys_.input.events.size();
    for (ChordCode code : packets.codes) {
      const Packet packet = encode_packet(code, packets.mode, 0, 0);
      pump_.push(std::span<const std::uint8_t>(packet.data(), packet.size()));
    }
    return Events(keys_.input.events.begin() + static_cast<std::ptrdiff_t>(before),
                  keys_.input.events.end());
  }

  Events let_go() {
    const std::size_t before = keys_.input.events.size();
    pump_.let_go_of_held();
    return Events(keys_.input.events.begin() + static_cast<std::ptrdiff_t>(before),
                  keys_.input.events.end());
  }

  Events start_afresh() {
    const std::size_t before = keys_.input.events.size();
    pump_.start_afresh();
    return Events(keys_.input.events.begin() + static_cast<std::ptrdiff_t>(before),
                  keys_.input.events.end());
  }

  testing::KeymapHarness keys_;
  HeldInput held_{keys_.input};
  OutputServices services_{&keys_.table, keys_.modifiers, &held_, nullptr};
  DriverState state_;
  PacketPump pump_{state_, services_, held_};
};

// Finger 1 on L, on M, on R; finger 2 on L.
constexpr ChordCode kF1L = 0x01, kF1M = 0x02, kF1R = 0x03, kF2L = 0x04;

TEST_F(Held, AKeyPressedAtTheEndOfALineIsReleasedOnce) {
  keymap({"0 L000 = ENTER+"});
  EXPECT_EQ(send({{kF1L, 0}}), (Events{"key down 0x0d 0x1c"}));
  EXPECT_EQ(let_go(), (Events{"key up 0x0d 0x1c"}));
  EXPECT_EQ(let_go(), Events{});
}

TEST_F(Held, KeysAreReleasedLatestPressFirst) {
  keymap({"0 L000 = CONTROL+ALT+", "0 M000 = SHIFT+"});
  send({{kF1L, 0, kF1M, 0}});
  EXPECT_EQ(let_go(), (Events{"key up 0x10 0x2a", "key up 0x12 0x38", "key up 0x11 0x1d"}));
}

// A sticky modifier: one chord leaves Shift down, another lets go of it. The driver must not
// release it again, nor forget a key pressed again in between.
TEST_F(Held, AReleaseSentByALaterBindingIsNotSentAgain) {
  keymap({"0 L000 = SHIFT+", "0 M000 = \"a\"+SHIFT", "0 0L00 = ENTER+"});
  send({{kF1L, 0, kF2L, 0, kF1M, 0}});
  EXPECT_EQ(let_go(), (Events{"key up 0x0d 0x1c"}));
}

TEST_F(Held, AKeyPressedTwiceIsHeldOnceInTheOrderOfItsFirstPress) {
  keymap({"0 L000 = SHIFT+", "0 M000 = ENTER+", "0 R000 = SHIFT+"});
  send({{kF1L, 0, kF1M, 0, kF1R, 0}});
  EXPECT_EQ(let_go(), (Events{"key up 0x0d 0x1c", "key up 0x10 0x2a"}));
}

TEST_F(Held, ABindingThatReleasesWhatItPressesLeavesNothingHeld) {
  keymap({"SHIFT L000 = \"A\", CONTROL+ALT+DELETE"});
  EXPECT_FALSE(send({{kThumbShift | kF1L, 0}}).empty());
  EXPECT_EQ(let_go(), Events{});
}

TEST_F(Held, ADragIsReleasedAndMouseModeKnowsItsButtonIsUp) {
  EXPECT_EQ(send({{kF1R, kF1R}, MouseMode::On}), (Events{"mouse left down"}));
  EXPECT_EQ(let_go(), (Events{"mouse left up"}));
  // The user lets go of the finger afterwards: no second release.
  EXPECT_EQ(send({{0}, MouseMode::On}), Events{});
  EXPECT_EQ(let_go(), Events{});
}

TEST_F(Held, ButtonsAndKeysTogetherAreReleasedLatestPressFirst) {
  keymap({"0 0L00 = SHIFT+"});
  send({{kF2L, 0}});
  send({{kF1L, kF1M}, MouseMode::On});
  EXPECT_EQ(let_go(), (Events{"mouse middle up", "mouse right up", "key up 0x10 0x2a"}));
}

TEST_F(Held, ButtonsReleasedByMouseModeAreNotReleasedAgain) {
  send({{kF1L, 0, kF1R}, MouseMode::On});
  EXPECT_EQ(let_go(), (Events{"mouse left up"}));
}

// The cable is pulled while a chord is down, and the device comes back with no button pressed:
// the chord is not typed, and what it held is let go of at the loss.
TEST_F(Held, AfterALostLinkTheChordThatWasDownIsNotTyped) {
  keymap({"0 0L00 = \"a\"", "0 L000 = ENTER+"});
  send({{kF1L, 0, kF2L, kF2L}});
  EXPECT_EQ(start_afresh(), (Events{"key up 0x0d 0x1c"}));
  EXPECT_EQ(send({{0, 0, kF2L, 0}}),
            (Events{"key down 0x41 0x1e", "key up 0x41 0x1e"}));  // one "a", from the new tap
}

// Half a packet arrived before the loss: the next packet is framed afresh.
TEST_F(Held, AfterALostLinkAPartialPacketIsDropped) {
  keymap({"0 0L00 = \"a\""});
  const Packet packet = encode_packet(kF2L, MouseMode::Off, 0, 0);
  pump_.push(std::span<const std::uint8_t>(packet.data(), 3));
  start_afresh();
  EXPECT_EQ(send({{kF2L, 0}}), (Events{"key down 0x41 0x1e", "key up 0x41 0x1e"}));
}

}  // namespace
}  // namespace plectrel
