// Chord recognition, driven through the packet handler: a chord is typed when it is released,
// repeats when it is tapped and then held again soon enough, and mouse-mode packets carry the
// recognizer's state across a change of mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "recognizer/packet_handler.hpp"
#include "support/recording_input.hpp"

namespace plectrel {
namespace {

using Lines = std::vector<std::string>;

// `packets` packets in a row with the same code.
struct Stretch {
  ChordCode code;
  int packets;
  MouseMode mode = MouseMode::Off;
};

const Binding kTypeA{{key_press(0x41, 0x1e), key_release(0x41, 0x1e)}};
const Binding kTypeB{{key_press(0x42, 0x30), key_release(0x42, 0x30)}};
// Typing this binding turns on the driver's Num latch, which the latch test relies on.
const Binding kNumLock{{key_press(0x90, 0x45), key_release(0x90, 0x45)}};

// The driver state lives through a whole test: a second call to send or emissions goes on from
// where the first one ended. Tests that need a fresh start assign a new DriverState.
class RecognizerTest : public ::testing::Test {
 protected:
  RecognizerTest() {
    // 0x14 is 0x04 with one more bit, so going from one to the other grows or shrinks a chord.
    // 0x10, what is left when 0x04 is lifted from 0x14, has no binding.
    table_.store(0x04, kTypeA);
    table_.store(0x14, kTypeB);
  }

  // Sends the stretches; returns every event, the observer's "chord" lines included.
  Lines send(const std::vector<Stretch>& stretches) {
    input_.events.clear();
    for (const Stretch& stretch : stretches) {
      for (int i = 0; i < stretch.packets; ++i) send_one(stretch.code, stretch.mode);
    }
    return input_.events;
  }

  // Sends the stretches; returns "<packet number>: chord <code>" for every chord handed to key
  // output, packets numbered from 1 within this call.
  Lines emissions(const std::vector<Stretch>& stretches) {
    Lines found;
    int packet = 0;
    for (const Stretch& stretch : stretches) {
      for (int i = 0; i < stretch.packets; ++i) {
        ++packet;
        // Cleared before each packet so that whatever is found afterwards belongs to this packet
        // number.
        input_.events.clear();
        send_one(stretch.code, stretch.mode);
        for (const std::string& line : input_.events) {
          // Key lines are passed over; only lines that begin with the observer's "chord " count.
          if (line.rfind("chord ", 0) == 0) found.push_back(std::to_string(packet) + ": " + line);
        }
      }
    }
    return found;
  }

  void send_one(ChordCode code, MouseMode mode) {
    // Level tilt keeps the pointer still, so the mouse-mode packets sent here add no move lines to
    // the expected events.
    handle_packet(encode_packet(code, mode, 0, 0), state_, services_);
  }

  ChordTable table_;
  testing::RecordingInput input_;
  // Built from table_ and input_, so it must be declared after them. It holds a pointer to the
  // table, which is why bindings stored later still take effect.
  OutputServices services_{&table_, obtain_modifier_scan_codes(input_), &input_, &input_};
  DriverState state_;
};

// "<packet>: chord 0x<code>" for each packet number.
Lines chord_at(ChordCode code, std::initializer_list<int> packets) {
  Lines lines;
  for (int packet : packets) {
    char line[48];
    // Must match the observer's wording and four-digit padding exactly, since the lines are
    // compared as text.
    std::snprintf(line, sizeof line, "%d: chord 0x%04x", packet, static_cast<unsigned>(code));
    lines.push_back(line);
  }
  return lines;
}

Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(RecognizerTest, AChordIsTypedWhenItIsReleased) {
  EXPECT_EQ(send({{0, 1}, {0x04, 3}, {0, 1}}),
            (Lines{"chord 0x0004", "key down 0x41 0x1e", "key up 0x41 0x1e"}));
  EXPECT_TRUE(state_.recognizer.repeat_armed);
  // Still the chord just typed, although the current code is 0; the next hold is compared with it.
  EXPECT_EQ(state_.recognizer.last_code, 0x04);
}

TEST_F(RecognizerTest, TheChordDownBeforeTheFirstButtonComesUpIsTyped) {
  EXPECT_EQ(emissions({{0, 1}, {0x04, 3}, {0, 1}}), chord_at(0x04, {5}));
  // Packet 4 drops from 0x14 to 0x10 and types 0x14. Packet 5 drops again to 0 but types nothing,
  // because the chord has already been typed.
  EXPECT_EQ(emissions({{0, 1}, {0x04, 1}, {0x14, 1}, {0x10, 1}, {0, 1}}), chord_at(0x14, {4}));
}

TEST_F(RecognizerTest, LiftingTheFingersSlowlyTypesTheChordOnce) {
  // 0x01 has no binding here, yet its chord line still appears: the observer hears of a chord
  // whether or not it yields keys.
  EXPECT_EQ(emissions({{0x14, 1}, {0x10, 3}, {0, 1}, {0x01, 2}, {0x01, 2}, {0, 4}}),
            concat(chord_at(0x14, {2}), chord_at(0x01, {10})));
}

TEST_F(RecognizerTest, ReleaseCounterStopsAtTwenty) {
  send({{0x04, 1}, {0, 1}, {0, 30}});
  // Thirty-one empty packets have passed, but the count stays at 20, already too late for the
  // default window of 19. A mouse-mode packet does not move it either.
  EXPECT_EQ(state_.recognizer.release_counter, 20);
  send({{0, 1, MouseMode::On}});
  EXPECT_EQ(state_.recognizer.release_counter, 20);
}

TEST_F(RecognizerTest, AnyDropToASmallerCodeIsARelease) {
  // Codes are compared as numbers. 0x03 to 0x01 is a drop and types 0x03 on packet 3; 0x01 to 0x02
  // is a rise although a finger moved, so it starts a new chord, typed on packet 6.
  EXPECT_EQ(emissions({{0x03, 2}, {0x01, 2}, {0x02, 1}, {0, 1}}),
            concat(chord_at(0x03, {3}), chord_at(0x02, {6})));
}

TEST_F(RecognizerTest, TheFirstChordAfterStartUpDoesNotRepeat) {
  // Nothing has been typed yet, so no repeat is armed, and thirty held packets give only the
  // release on packet 31.
  EXPECT_EQ(emissions({{0x04, 30}, {0, 1}}), chord_at(0x04, {31}));
}

TEST_F(RecognizerTest, TapThenHoldRepeatsFromTheFifteenthPacket) {
  // The hold covers packets 6 to 25. Its fifteenth packet is 20, and from there each packet types;
  // the release on 26 types once more and disarms the repeat.
  EXPECT_EQ(emissions({{0x04, 1}, {0, 1}, {0, 3}, {0x04, 20}, {0, 1}}),
            chord_at(0x04, {2, 20, 21, 22, 23, 24, 25, 26}));
  EXPECT_FALSE(state_.recognizer.repeat_armed);
}

TEST_F(RecognizerTest, TheHoldMustStartWithinTheRepeatWindow) {
  for (MouseMode gap_mode : {MouseMode::Off, MouseMode::On}) {
    for (int k = 0; k <= 25; ++k) {
      SCOPED_TRACE(::testing::Message()
                   << k << " empty packets, mouse mode " << (gap_mode == MouseMode::On));
      state_ = DriverState{};
      const Lines found = emissions({{0x04, 1}, {0, 1}, {0, k, gap_mode}, {0x04, 16}, {0, 1}});
      const int hold_start = 3 + k;
      // The releasing packet counts towards the window of 19, so at most 18 more empty ones may
      // follow. Empty mouse-mode packets count the same as keyboard ones.
      if (k <= 18) {
        EXPECT_EQ(found, chord_at(0x04, {2, hold_start + 14, hold_start + 15, hold_start + 16}));
      } else {
        EXPECT_EQ(found, chord_at(0x04, {2, hold_start + 16}));
        EXPECT_TRUE(state_.recognizer.repeat_armed);
      }
    }
  }
}

TEST_F(RecognizerTest, OnlyTheChordJustTypedRepeats) {
  EXPECT_EQ(emissions({{0x04, 1}, {0, 1}, {0x14, 20}, {0, 1}}),
            concat(chord_at(0x04, {2}), chord_at(0x14, {23})));
}

TEST_F(RecognizerTest, AChordWithoutItsOwnBindingNeverRepeats) {
  // The table has no entry for 0x104, so it cannot repeat, though it still types: the events below
  // are those of 0x04 wrapped in a modifier key.
  EXPECT_EQ(emissions({{0x104, 1}, {0, 1}, {0x104, 20}, {0, 1}}), chord_at(0x104, {2, 23}));
  EXPECT_EQ(send({{0x104, 1}, {0, 1}}),
            (Lines{"chord 0x0104", "key down 0x10 0x2a", "key down 0x41 0x1e", "key up 0x41 0x1e",
                   "key up 0x10 0x2a"}));
}

TEST_F(RecognizerTest, ABindingWithoutEventsCanRepeat) {
  // An entry in the table is enough for a repeat, even one with no events.
  table_.store(0x08, Binding{});
  EXPECT_EQ(emissions({{0x08, 1}, {0, 1}, {0x08, 15}, {0, 1}}), chord_at(0x08, {2, 17, 18}));
}

TEST_F(RecognizerTest, AfterRepeatingTheNextPressIsPlain) {
  // The release on packet 19 ends a repeat and disarms it, so the hold on packets 20 to 39 types
  // only when released, on 40.
  EXPECT_EQ(emissions({{0x04, 1}, {0, 1}, {0x04, 16}, {0, 1}, {0x04, 20}, {0, 1}}),
            chord_at(0x04, {2, 17, 18, 19, 40}));
}

TEST_F(RecognizerTest, ShortSecondTapStaysArmed) {
  // Ten packets are too few to repeat, so the release on 13 is an ordinary one and arms again; the
  // hold from packet 15 then repeats on 29.
  EXPECT_EQ(emissions({{0x04, 1}, {0, 1}, {0x04, 10}, {0, 2}, {0x04, 16}, {0, 1}}),
            chord_at(0x04, {2, 13, 29, 30, 31}));
}

TEST_F(RecognizerTest, GrowingARepeatingChordStopsTheRepeat) {
  // 0x04 stops at packet 18 with no closing emission, since growing is not a release. 0x14 is then
  // typed normally on packet 24, which arms the repeat for it.
  EXPECT_EQ(emissions({{0x04, 1}, {0, 1}, {0x04, 16}, {0x14, 5}, {0, 1}}),
            concat(chord_at(0x04, {2, 17, 18}), chord_at(0x14, {24})));
  EXPECT_TRUE(state_.recognizer.repeat_armed);
}

TEST_F(RecognizerTest, RepeatingChordReleasedThroughAnIntermediateCode) {
  // The drop to 0x10 on packet 19 is the release that ends the repeat; the drop to 0 after it
  // types nothing.
  EXPECT_EQ(emissions({{0x14, 1}, {0, 1}, {0x14, 16}, {0x10, 1}, {0, 1}}),
            chord_at(0x14, {2, 17, 18, 19}));
  EXPECT_FALSE(state_.recognizer.repeat_armed);
}

TEST_F(RecognizerTest, WithTheLatchOnOnlyChordsHeldWithNumRepeat) {
  table_.store(0x01, kNumLock);
  table_.store(0x204, kTypeB);
  EXPECT_EQ(emissions({{0x01, 1}, {0, 1}, {0x04, 1}, {0, 1}, {0x04, 20}, {0, 1}}),
            concat(chord_at(0x01, {2}), chord_at(0x04, {4, 25})));
  ASSERT_TRUE(state_.keys.num_latch);
  // With the latch on, 0x04 is remembered with bit 0x200 added. A held 0x04 therefore never equals
  // it, while a held 0x204 does and has its own binding.
  EXPECT_EQ(state_.recognizer.last_code, 0x204);

  EXPECT_EQ(emissions({{0x204, 1}, {0, 1}, {0x204, 20}, {0, 1}}),
            chord_at(0x204, {2, 17, 18, 19, 20, 21, 22, 23}));
}

// The comfort settings, in packets: a tap of 0x04 (typed on packet 2), `gap` empty packets, then
// 0x04 held for `held` packets and let go. The hold starts on packet 3 + gap.
struct RepeatTimingCase {
  const char* name;
  // In order: the held packet on which repeating starts, the packets between repeats, and the
  // window. With {15, 3, 19} and a hold from packet 6, repeats fall on 20, 23, 26 and 29.
  RepeatTiming timing;
  // Must be smaller than the window for a repeat: with a window of 5, a gap of 4 is in time and 5
  // is too late, and with 0 no gap is short enough.
  int gap;
  int held;
  // Includes the tap on packet 2 and the final release, which types whether or not the chord
  // repeated.
  std::vector<int> typed_on;
  bool armed_after;
};

// clang-format off
const RepeatTimingCase kRepeatTimingCases[] = {
    {"the keyboard's own timing", {15, 1, 19}, 3, 20, {2, 20, 21, 22, 23, 24, 25, 26}, false},
    {"a shorter delay", {5, 1, 19}, 3, 10, {2, 10, 11, 12, 13, 14, 15, 16}, false},
    {"a longer delay", {30, 1, 19}, 3, 31, {2, 35, 36, 37}, false},
    {"a delay longer than the hold: no repeat", {30, 1, 19}, 3, 29, {2, 35}, true},
    {"a repeat every third packet", {15, 3, 19}, 3, 24, {2, 20, 23, 26, 29, 30}, false},
    {"an interval longer than the rest of the hold", {15, 10, 19}, 3, 20, {2, 20, 26}, false},
    {"a short window, the chord back in time", {15, 1, 5}, 4, 16, {2, 21, 22, 23}, false},
    {"a short window, the chord back too late", {15, 1, 5}, 5, 16, {2, 24}, true},
    {"a long window", {15, 1, 40}, 39, 16, {2, 56, 57, 58}, false},
    {"a long window, too late", {15, 1, 40}, 40, 16, {2, 59}, true},
    {"window 0: never a repeat", {15, 1, 0}, 0, 20, {2, 23}, true},
    {"all three at once", {3, 2, 2}, 1, 8, {2, 6, 8, 10, 12}, false},
    {"all three at once, too late", {3, 2, 2}, 2, 8, {2, 13}, true},
};
// clang-format on

TEST_F(RecognizerTest, TheRepeatFollowsTheDelayIntervalAndWindowSet) {
  for (const RepeatTimingCase& c : kRepeatTimingCases) {
    SCOPED_TRACE(c.name);
    state_ = DriverState{};
    // Set after the reset, which would otherwise put the default timing back.
    state_.settings.repeat = c.timing;
    const Lines found = emissions({{0x04, 1}, {0, 1}, {0, c.gap}, {0x04, c.held}, {0, 1}});
    Lines expected;
    // chord_at takes an initializer list, which cannot be made from a vector, so the lines are
    // built one packet at a time.
    for (int packet : c.typed_on) expected.push_back(chord_at(0x04, {packet}).front());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(state_.recognizer.repeat_armed, c.armed_after);
  }
}

TEST_F(RecognizerTest, AfterARepeatWithAnIntervalTheNextPressIsPlain) {
  state_.settings.repeat = {4, 3, 19};
  // The hold covers packets 3 to 7 and repeats on 6; the next would be due on 9, but the release
  // on 8 types at once and disarms.
  EXPECT_EQ(emissions({{0x04, 1}, {0, 1}, {0x04, 5}, {0, 1}, {0x04, 20}, {0, 1}}),
            chord_at(0x04, {2, 6, 8, 29}));
}

TEST_F(RecognizerTest, MouseModePacketsNeverTypeKeys) {
  const MouseMode mouse = MouseMode::On;
  EXPECT_EQ(
      send({{0, 1, mouse}, {0x04, 1, mouse}, {0x14, 1, mouse}, {0x10, 1, mouse}, {0, 1, mouse}}),
      Lines{});
}

TEST_F(RecognizerTest, AChordGrownInMouseModeIsTypedOnAKeyboardRelease) {
  // Mouse-mode packets still track the growing chord, so the first keyboard packet sees a drop
  // from 0x04 to 0.
  EXPECT_EQ(emissions({{0x04, 2, MouseMode::On}, {0, 1}}), chord_at(0x04, {3}));
}

TEST_F(RecognizerTest, AllFingersOffInMouseModeCancelsTheChord) {
  // The drop to 0 is used up by the mouse-mode packet, which leaves the keyboard packet nothing to
  // release.
  EXPECT_EQ(emissions({{0x04, 2}, {0, 1, MouseMode::On}, {0, 1}}), Lines{});
}

// A button mouse mode left down goes up on the first keyboard packet, before the chord carried
// across the change is typed; back in mouse mode, nothing is left to let go of.
TEST_F(RecognizerTest, TheFirstKeyboardPacketLetsGoOfTheMouseButtons) {
  // 0x03 has no binding, so its chord line comes without key lines. The later 0x04 is both pressed
  // and released in mouse mode and leaves no event.
  EXPECT_EQ(send({{0x03, 1, MouseMode::On},
                  {0, 4},
                  {0, 2, MouseMode::On},
                  {0x04, 1, MouseMode::On},
                  {0, 1, MouseMode::On}}),
            (Lines{"mouse left down", "mouse left up", "chord 0x0003"}));
}

}  // namespace
}  // namespace plectrel
