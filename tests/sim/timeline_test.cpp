// Scripts played into packets: what each step sends, how a repeat is timed against the driver's
// 15-packet hold and 19-packet window, and type steps through the character finder.
#include "sim/timeline.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace plectrel::sim {
namespace {

// One entry per packet.
std::vector<DeviceState> packets_of(const Timeline& timeline) {
  // Expands the runs, each a state with a count, so that tests can compare packet by packet
  // however the timeline groups them.
  std::vector<DeviceState> packets;
  for (const PacketRun& run : timeline.runs) packets.insert(packets.end(), run.count, run.state);
  return packets;
}

std::vector<ChordCode> codes_of(const Timeline& timeline) {
  std::vector<ChordCode> codes;
  for (const DeviceState& packet : packets_of(timeline)) codes.push_back(packet.code);
  return codes;
}

// A parse error and a build error come back through the same Result, so a caller sees one message
// for either. The default finder is empty, which is enough for scripts without a type step.
Result<Timeline> play(const std::string& text, const CharacterChordFinder& finder = {}) {
  std::istringstream in(text);
  auto script = parse_script(in);
  if (!script) return script.error();
  return build_timeline(script.value(), finder);
}

// For scripts that must build. A failure is recorded with its message but does not stop the test:
// the empty Timeline returned lets the remaining cases run.
Timeline played(const std::string& text, const CharacterChordFinder& finder = {}) {
  auto timeline = play(text, finder);
  EXPECT_TRUE(timeline) << text << ": " << (timeline ? "" : timeline.error().message);
  return timeline ? timeline.value() : Timeline{};
}

std::vector<ChordCode> repeated(ChordCode code, int count) {
  return std::vector<ChordCode>(static_cast<std::size_t>(count), code);
}

std::vector<ChordCode> operator+(std::vector<ChordCode> a, const std::vector<ChordCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct StepCase {
  const char* script;
  std::vector<ChordCode> codes;
};

// A code holds two bits per button column, the leftmost lowest, with L as 1, M as 2 and R as 3:
// 0LL0 is 0x04 + 0x10 = 0x14. SHIFT adds 0x100, so SHIFT 00M0 is 0x120. A chord without a count is
// down for three packets, then up for one, while press sends a single packet and leaves the
// buttons down.
TEST(Timeline, EachStepSendsItsPackets) {
  const StepCase cases[] = {
      {"press 0 0L00", {0x04}},
      {"press 0 0L00\nhold 3", {0x04, 0x04, 0x04, 0x04}},
      {"press 0 0L00\nrelease", {0x04, 0}},
      {"press 0 0L00\npress 0 0LL0\nrelease", {0x04, 0x14, 0}},
      {"chord 0 0L00", {0x04, 0x04, 0x04, 0}},
      {"chord SHIFT 00M0 1", {0x120, 0}},
      {"wait 2", {0, 0}},
      {"press 0 L000\nwait 2", {0x01, 0, 0}},  // wait lets go of the buttons
      {"release\nhold 2", {0, 0, 0}},
      {"mouse on\ntilt 5 5", {}},  // state only: no packet
  };
  for (const auto& c : cases) EXPECT_EQ(codes_of(played(c.script)), c.codes) << c.script;
}

TEST(Timeline, ARepeatTapsThenHoldsUntilTheDriverHasRepeatedNTimes) {
  // The tap, its release, two idle packets (well inside the driver's 19-packet window), then a
  // hold whose 15th packet is the first repeat and each packet after it one more.
  for (int repeats : {1, 2, 10}) {
    // For two repeats the hold is 14 + 2 = 16 packets: the 15th brings the first repeat and the
    // 16th the second. The last packet lets go, so no further repeat follows.
    const auto expected = repeated(0xC3, kDefaultChordPackets) +
                          repeated(0, 1 + kRepeatGapPackets) +
                          repeated(0xC3, kHoldPacketsBeforeFirstRepeat + repeats) + repeated(0, 1);
    EXPECT_EQ(codes_of(played("repeat 0 R00R " + std::to_string(repeats))), expected) << repeats;
  }
  // The expectation above is built from these same constants, so it could not notice a wrong
  // value; here they are tied to the driver's own numbers. With the release packet, a gap of at
  // most 18 stays within the 19-packet window.
  EXPECT_EQ(kHoldPacketsBeforeFirstRepeat + 1, 15);
  EXPECT_LE(kRepeatGapPackets, 18);
}

// The four packets are the first wait, the chord down for one packet, its release and the last
// wait. Turning the mouse off leaves the tilt as it was, so the last packet still carries 30 and
// -7.
TEST(Timeline, MouseModeAndTiltHoldForTheFollowingPackets) {
  const auto packets =
      packets_of(played("wait 1\nmouse on\ntilt 30 -7\nchord 0 R000 1\nmouse off\n"
                        "wait 1"));
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[0], (DeviceState{0, MouseMode::Off, 0, 0}));
  EXPECT_EQ(packets[1], (DeviceState{0x03, MouseMode::On, 30, -7}));
  EXPECT_EQ(packets[2], (DeviceState{0, MouseMode::On, 30, -7}));
  EXPECT_EQ(packets[3], (DeviceState{0, MouseMode::Off, 30, -7}));
}

// A press with no release leaves its button down in the final state, together with the mouse mode.
// An empty script has no packets, yet still has a final state, the default one.
TEST(Timeline, TheKeyboardGoesOnReportingItsLastState) {
  EXPECT_EQ(played("mouse on\npress 0 L000").final_state, (DeviceState{0x01, MouseMode::On, 0, 0}));
  EXPECT_EQ(played("").final_state, DeviceState{});
  EXPECT_EQ(played("").packet_count(), 0);
}

TEST(Timeline, TypeTapsTheChordOfEachCharacter) {
  const CharacterChordFinder finder = [](char c) -> Result<ChordCode> {
    if (c == 'a') return ChordCode{0x04};
    if (c == 'A') return ChordCode{0x104};
    return Error{"no chord"};
  };
  // The release packet after each character keeps the two chords apart; a script that types the
  // same letter twice needs it to be seen as two taps.
  EXPECT_EQ(codes_of(played("type \"aA\"", finder)),
            repeated(0x04, 3) + repeated(0, 1) + repeated(0x104, 3) + repeated(0, 1));
}

// The message names the first character the finder refuses, so "aab" fails at b after two good
// letters. Characters are looked up byte by byte: the two-byte letter fails at its first byte,
// shown as \xc3. Line ends and quotes are escaped again in the message.
TEST(Timeline, AnUntypableCharacterIsAnErrorNamingItAndItsLine) {
  const CharacterChordFinder finder = [](char c) -> Result<ChordCode> {
    if (c == 'a') return ChordCode{0x04};
    return Error{"no chord for it"};
  };
  const std::pair<const char*, const char*> cases[] = {
      {"wait 1\ntype \"aab\"", "line 2: cannot type \"b\": no chord for it"},
      {"type \"a\\n\"", "line 1: cannot type \"\\n\": no chord for it"},
      {"type \"\\\"\"", "line 1: cannot type \"\\\"\": no chord for it"},
      {"type \"\xc3\xa9\"", "line 1: cannot type \"\\xc3\": no chord for it"},
  };
  for (const auto& [script, message] : cases) {
    auto timeline = play(script, finder);
    ASSERT_FALSE(timeline) << script;
    EXPECT_EQ(timeline.error().message, message);
  }
}

TEST(Timeline, TypeWithoutAKeymapIsAnError) {
  auto timeline = play("wait 1\n\ntype \"a\"");
  ASSERT_FALSE(timeline);
  EXPECT_EQ(timeline.error().message, "line 3: type needs a keymap: name one with -f");
}

}  // namespace
}  // namespace plectrel::sim
