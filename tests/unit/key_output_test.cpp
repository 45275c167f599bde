// Key output: the NUM latch, the lock-key rule and the Shift/Control/Alt fallback decide what an
// emitted chord types; the recorded events show the exact key presses and releases.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "output/key_output.hpp"
#include "support/recording_input.hpp"

namespace plectrel {
namespace {

using Lines = std::vector<std::string>;

const Binding kTypeA{{key_press(0x41, 0x1e), key_release(0x41, 0x1e)}};
const Binding kTypeB{{key_press(0x42, 0x30), key_release(0x42, 0x30)}};
const Binding kNumLock{{key_press(0x90, 0x45), key_release(0x90, 0x45)}};
const Binding kNumLockReleaseFirst{{key_release(0x90, 0x45), key_press(0x90, 0x45)}};
const Binding kCapsLock{{key_press(0x14, 0x3a), key_release(0x14, 0x3a)}};
const Binding kCapsLockSecond{{key_press(0x41, 0x1e), key_press(0x14, 0x3a)}};
const Binding kCapsLockReleaseFirst{{key_release(0x14, 0x3a)}};
const Binding kScrollLock{{key_press(0x91, 0x46), key_release(0x91, 0x46)}};
const Binding kNoEvents{};

const std::string kADown = "key down 0x41 0x1e";
const std::string kAUp = "key up 0x41 0x1e";
const std::string kBDown = "key down 0x42 0x30";
const std::string kBUp = "key up 0x42 0x30";
const std::string kNumDown = "key down 0x90 0x45";
const std::string kNumUp = "key up 0x90 0x45";
const std::string kShiftDown = "key down 0x10 0x2a";
const std::string kShiftUp = "key up 0x10 0x2a";
const std::string kCtrlDown = "key down 0x11 0x1d";
const std::string kCtrlUp = "key up 0x11 0x1d";
const std::string kAltDown = "key down 0x12 0x38";
const std::string kAltUp = "key up 0x12 0x38";
const std::string kCapsDown = "key down 0x14 0x3a";
const std::string kCapsUp = "key up 0x14 0x3a";

enum class Latch { Off, On };

struct EmitCase {
  const char* name;
  std::vector<std::pair<ChordCode, Binding>> bindings;
  Latch latch_before;
  ChordCode code;
  Lines events;  // after the observer's "chord" line
  Latch latch_after;
  ChordCode code_looked_up;  // the code key output reports back, NUM bit included
  bool may_repeat;
};

// clang-format off
const EmitCase kEmitCases[] = {
    {"bound chord types its binding", {{0x04, kTypeA}},
     Latch::Off, 0x04, {kADown, kAUp}, Latch::Off, 0x04, true},
    {"unbound chord without modifiers types nothing", {{0x08, kTypeA}},
     Latch::Off, 0x04, {}, Latch::Off, 0x04, true},
    {"empty binding sends nothing and skips the fallback", {{0x104, kNoEvents}, {0x04, kTypeA}},
     Latch::Off, 0x104, {}, Latch::Off, 0x104, true},

    // NUM latch
    {"NumLock chord turns the latch on", {{0x01, kNumLock}},
     Latch::Off, 0x01, {kNumDown, kNumUp}, Latch::On, 0x01, false},
    {"NumLock chord turns the latch off without gaining NUM", {{0x01, kNumLock}},
     Latch::On, 0x01, {kNumDown, kNumUp}, Latch::Off, 0x01, false},
    {"NumLock found through the NUM bit leaves the latch on", {{0x201, kNumLock}},
     Latch::On, 0x01, {kNumDown, kNumUp}, Latch::On, 0x201, false},
    {"binding starting with the NumLock release does not toggle", {{0x01, kNumLockReleaseFirst}},
     Latch::Off, 0x01, {kNumUp, kNumDown}, Latch::Off, 0x01, true},
    {"latch on, NUM variant unbound: nothing, code keeps NUM", {{0x04, kTypeA}},
     Latch::On, 0x04, {}, Latch::On, 0x204, true},
    {"latch on, NUM variant bound: it is typed", {{0x04, kTypeA}, {0x204, kTypeB}},
     Latch::On, 0x04, {kBDown, kBUp}, Latch::On, 0x204, true},
    {"latch on, code already holding NUM", {{0x204, kTypeB}},
     Latch::On, 0x204, {kBDown, kBUp}, Latch::On, 0x204, true},

    // Modifier fallback
    {"SHIFT falls back to the fingers", {{0x04, kTypeA}},
     Latch::Off, 0x104, {kShiftDown, kADown, kAUp, kShiftUp}, Latch::Off, 0x104, true},
    {"latch on, fallback wants the fingers plus NUM", {{0x04, kTypeA}},
     Latch::On, 0x104, {}, Latch::On, 0x304, true},
    {"latch on, fallback finds the fingers plus NUM", {{0x04, kTypeA}, {0x204, kTypeB}},
     Latch::On, 0x104, {kShiftDown, kBDown, kBUp, kShiftUp}, Latch::On, 0x304, true},
    {"CTRL and ALT wrap in order", {{0x04, kTypeA}},
     Latch::Off, 0x1804, {kCtrlDown, kAltDown, kADown, kAUp, kCtrlUp, kAltUp},
     Latch::Off, 0x1804, true},
    {"all three modifiers", {{0x04, kTypeA}},
     Latch::Off, 0x1904,
     {kShiftDown, kCtrlDown, kAltDown, kADown, kAUp, kShiftUp, kCtrlUp, kAltUp},
     Latch::Off, 0x1904, true},
    {"FUNC is dropped beside SHIFT", {{0x04, kTypeA}},
     Latch::Off, 0x504, {kShiftDown, kADown, kAUp, kShiftUp}, Latch::Off, 0x504, true},
    {"FUNC alone is no fallback modifier", {{0x04, kTypeA}},
     Latch::Off, 0x404, {}, Latch::Off, 0x404, true},
    {"fallback to a binding without events", {{0x04, kNoEvents}},
     Latch::Off, 0x104, {kShiftDown, kShiftUp}, Latch::Off, 0x104, true},
    {"fallback strips every thumb bit", {{0x04, kTypeA}, {0x104, kTypeB}, {0x504, kTypeB}},
     Latch::Off, 0xD04, {kShiftDown, kCtrlDown, kADown, kAUp, kShiftUp, kCtrlUp},
     Latch::Off, 0xD04, true},
    {"NumLock reached by the fallback does not toggle", {{0x01, kNumLock}},
     Latch::Off, 0x101, {kShiftDown, kNumDown, kNumUp, kShiftUp}, Latch::Off, 0x101, false},

    // Lock keys never start auto-repeat
    {"CapsLock press first disarms", {{0x04, kCapsLock}},
     Latch::Off, 0x04, {kCapsDown, kCapsUp}, Latch::Off, 0x04, false},
    {"CapsLock reached by the fallback disarms", {{0x04, kCapsLock}},
     Latch::Off, 0x104, {kShiftDown, kCapsDown, kCapsUp, kShiftUp}, Latch::Off, 0x104, false},
    {"CapsLock second stays armed", {{0x04, kCapsLockSecond}},
     Latch::Off, 0x04, {kADown, kCapsDown}, Latch::Off, 0x04, true},
    {"CapsLock release first stays armed", {{0x04, kCapsLockReleaseFirst}},
     Latch::Off, 0x04, {kCapsUp}, Latch::Off, 0x04, true},
    {"ScrollLock press first disarms", {{0x04, kScrollLock}},
     Latch::Off, 0x04, {"key down 0x91 0x46", "key up 0x91 0x46"}, Latch::Off, 0x04, false},
};
// clang-format on

// What the observer records for a chord handed to key output.
std::string chord_line(ChordCode code) {
  char line[32];
  std::snprintf(line, sizeof line, "chord 0x%04x", static_cast<unsigned>(code));
  return line;
}

class KeyOutputTest : public ::testing::Test {
 protected:
  void bind(ChordCode code, Binding binding) { table_.store(code, std::move(binding)); }

  Lines emit(ChordCode code) {
    input_.events.clear();
    emitted_ = emit_chord(code, keys_, services_);
    return input_.events;
  }

  ChordTable table_;
  testing::RecordingInput input_;
  OutputServices services_{&table_, obtain_modifier_scan_codes(input_), &input_, &input_};
  KeyOutputState keys_;
  EmittedChord emitted_;
};

TEST_F(KeyOutputTest, EmitsPerTheLatchFallbackAndLockKeyRules) {
  for (const EmitCase& c : kEmitCases) {
    SCOPED_TRACE(c.name);
    table_ = ChordTable{};
    for (const auto& [code, binding] : c.bindings) bind(code, binding);
    keys_.num_latch = c.latch_before == Latch::On;

    Lines expected{chord_line(c.code)};
    expected.insert(expected.end(), c.events.begin(), c.events.end());

    EXPECT_EQ(emit(c.code), expected);
    EXPECT_EQ(keys_.num_latch, c.latch_after == Latch::On);
    EXPECT_EQ(emitted_.code, c.code_looked_up);
    EXPECT_EQ(emitted_.repeat, c.may_repeat ? Repeat::Allowed : Repeat::Forbidden);
  }
}

TEST_F(KeyOutputTest, NumLockChordTogglesTheLatchBackAndForth) {
  bind(0x01, kNumLock);
  bind(0x04, kTypeA);
  bind(0x204, kTypeB);
  const Lines num_lock{"chord 0x0001", kNumDown, kNumUp};
  EXPECT_EQ(emit(0x04), (Lines{"chord 0x0004", kADown, kAUp}));
  EXPECT_EQ(emit(0x01), num_lock);
  EXPECT_EQ(emit(0x04), (Lines{"chord 0x0004", kBDown, kBUp}));
  EXPECT_EQ(emit(0x01), num_lock);
  EXPECT_EQ(emit(0x04), (Lines{"chord 0x0004", kADown, kAUp}));
}

TEST_F(KeyOutputTest, WorksWithoutAnObserver) {
  bind(0x04, kTypeA);
  services_.observer = nullptr;
  EXPECT_EQ(emit(0x04), (Lines{kADown, kAUp}));
}

TEST_F(KeyOutputTest, ACodeOutsideTheTableTypesNothing) {
  bind(0x04, kTypeA);
  services_.observer = nullptr;
  EXPECT_EQ(emit(kNoChord), Lines{});
  keys_.num_latch = true;
  EXPECT_EQ(emit(kNoChord), Lines{});
}

TEST(SendBinding, SendsOnlyTheLowBitsAndTheDirection) {
  testing::RecordingInput input;
  const Binding binding{{key_press(0x41, 0x11e),
                         key_release(0x41, 0x21e),
                         {0x2A5, 0x38, KeyDirection::Press},
                         {0x3A5, 0x38, KeyDirection::Release}}};
  send_binding(binding, ModifierSet{}, ModifierScanCodes{1, 2, 3}, input);
  EXPECT_EQ(input.events, (Lines{kADown, kAUp, "key down 0xa5 0x38", "key up 0xa5 0x38"}));
}

TEST(SendBinding, WrapsTheEventsInTheGivenScanCodes) {
  testing::RecordingInput input;
  ModifierSet modifiers;
  modifiers.add(Modifier::Alt);
  modifiers.add(Modifier::Shift);
  send_binding(kTypeA, modifiers, ModifierScanCodes{0x01, 0x02, 0x03}, input);
  EXPECT_EQ(input.events, (Lines{"key down 0x10 0x01", "key down 0x12 0x03", kADown, kAUp,
                                 "key up 0x10 0x01", "key up 0x12 0x03"}));
}

}  // namespace
}  // namespace plectrel
