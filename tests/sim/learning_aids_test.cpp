// The learner's aids through the real driver: the paper tape (--output chords) of replayed
// sessions and the --which look-up, for the default keymap and for a keymap with the fallback,
// the NUM latch and its layer, CapsLock, an empty binding and characters no chord types.
#include <gtest/gtest.h>

#include "sim_session.hpp"

namespace plectrel::testing {
namespace {

// Every trick of key output in a few lines. NUM M000 types 2, so "@" can only be typed as SHIFT
// M000 with the latch on (with the NUM thumb held, the fallback would drop NUM and type "B").
constexpr const char* kTrickyKeymap =
    "0 L000 = \"a\"\n"
    "0 M000 = \"b\"\n"
    "0 R000 = \"c\"\n"
    "0 0L00 = \"the \"\n"
    "0 0R00 = CAPS_LOCK\n"
    "0 000R = ENTER\n"
    "NUM 0000 = NUM_LOCK\n"
    "NUM L000 = \"1\"\n"
    "NUM M000 = \"2\"\n"
    "FUNC L000 = \"!\"\n"
    "SHIFT R000 =\n"
    "NUM+FUNC 000R = F5\n";

class LearningAids : public ::testing::Test {
 protected:
  std::string play(const std::string& keymap, const std::string& script) {
    ++plays_;
    const std::string stream = dir_.file("stream-" + std::to_string(plays_) + ".bin");
    const std::string script_path = dir_.write("script-" + std::to_string(plays_) + ".sim", script);
    const Finished sim =
        run_to_end(PLECTREL_SIM_EXECUTABLE, {"-f", keymap, "--out", stream, "--fast", script_path});
    EXPECT_EQ(sim.status, 0) << sim.err;
    return stream;
  }

  // The tape of the script played with `keymap`: standard output, which holds it alone.
  std::string tape(const std::string& keymap, const std::string& script) {
    const Finished driver =
        run_to_end(PLECTREL_EXECUTABLE,
                   {"-f", keymap, "--replay", play(keymap, script), "--output", "chords"});
    EXPECT_EQ(driver.status, 0) << driver.err;
    EXPECT_EQ(driver.err, "plectrel " PLECTREL_VERSION "\n");
    return driver.out;
  }

  Finished which(const std::string& keymap, const std::string& text) {
    return run_to_end(PLECTREL_EXECUTABLE, {"-f", keymap, "--layout", "us", "--which", text});
  }

  TempDir dir_;
  const std::string tricky_ = dir_.write("tricky.ini", kTrickyKeymap);
  const std::string defaults_ = std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini";
  int plays_ = 0;
};

TEST_F(LearningAids, TheTapeOfTheDefaultKeymapShowsEachChordAndWhatItTyped) {
  EXPECT_EQ(tape(defaults_,
                 "type \"Hi 1\\n\"\nchord CTRL LL00\nchord NUM 0000\nchord 0 L000\n"
                 "chord NUM 0000\n"),
            "SHIFT 00L0  H\n"
            "0 0L00  i\n"
            "0 000M  {SPACE}\n"
            "NUM L000  1\n"
            "0 000R  {ENTER}\n"
            "CTRL LL00  {CONTROL+C}\n"
            "NUM 0000  [NUM latch]\n"
            "0 L000  1\n"
            "NUM 0000  [NUM latch]\n");
}

TEST_F(LearningAids, TheTapeFollowsTheLatchTheFallbackAndCapsLockAsKeyOutputDoes) {
  EXPECT_EQ(tape(tricky_,
                 "chord 0 L000\n"       // a
                 "chord SHIFT L000\n"   // the fallback: A
                 "chord SHIFT R000\n"   // an empty binding stops the fallback
                 "chord 0 0L00\n"       // text of several characters
                 "chord CTRL M000\n"    // Ctrl+B through the fallback
                 "chord NUM 0000\n"     // the latch on
                 "chord 0 L000\n"       // looked up with NUM: 1
                 "chord 0 R000\n"       // NUM R000 is unbound: nothing at all
                 "chord SHIFT M000\n"   // the fallback of NUM M000: @
                 "chord FUNC 000R\n"    // NUM+FUNC 000R: F5
                 "chord NUM 0000\n"     // the latch off
                 "chord 0 0R00\n"       // CapsLock
                 "chord 0 L000\n"       // A
                 "repeat 0 000R 1\n"),  // Enter, repeated once
            "0 L000  a\n"
            "SHIFT L000  A\n"
            "SHIFT R000  (nothing)\n"
            "0 0L00  the{SPACE}\n"
            "CTRL M000  {CONTROL+B}\n"
            "NUM 0000  [NUM latch]\n"
            "0 L000  1\n"
            "0 R000  (nothing)\n"
            "SHIFT M000  @\n"
            "FUNC 000R  {F5}\n"
            "NUM 0000  [NUM latch]\n"
            "0 0R00  {CAPS_LOCK}\n"
            "0 L000  A\n"
            "0 000R  {ENTER}\n"
            "0 000R  {ENTER}\n"
            "0 000R  {ENTER}\n");
}

TEST_F(LearningAids, TheTapeTypesNothingAndPrintsNothingInMouseMode) {
  EXPECT_EQ(tape(tricky_, "mouse on\nchord 0 L000\ntilt 30 0\nwait 10\nmouse off\nchord 0 M000\n"),
            "0 M000  b\n");
}

TEST_F(LearningAids, WhichNamesTheEasiestChordAndHowItTypes) {
  const Finished found = which(defaults_, "Hi 1{ENTER}{CONTROL+C}");
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            "H            SHIFT 00L0  Shift fallback: 0 00L0 (h) with Shift held\n"
            "i            0 0L00      own binding\n"
            "{SPACE}      0 000M      own binding\n"
            "1            NUM L000    NUM layer: hold NUM, or latch it (NUM 0000) and press "
            "0 L000\n"
            "{ENTER}      0 000R      own binding\n"
            "{CONTROL+C}  CTRL LL00   Ctrl fallback: 0 LL00 (c) with Ctrl held\n");
  EXPECT_EQ(found.err.find("no chord"), std::string::npos) << found.err;
}

TEST_F(LearningAids, WhichFindsWhatOnlyTheLatchTypesAndNamesWhatNothingTypes) {
  const Finished found = which(tricky_, "aA@!z{F5}{NUM_LOCK}aé{F6}");
  EXPECT_EQ(found.status, 1);
  EXPECT_EQ(found.out,
            "a           0 L000         own binding\n"
            "A           SHIFT L000     Shift fallback: 0 L000 (a) with Shift held\n"
            "@           SHIFT M000     with the NUM latch on (NUM 0000): Shift fallback: "
            "NUM M000 (2) with Shift held\n"
            "!           FUNC L000      own binding\n"
            "{F5}        NUM+FUNC 000R  NUM layer: hold NUM, or latch it (NUM 0000) and press "
            "FUNC 000R\n"
            "{NUM_LOCK}  NUM 0000       toggles the NUM latch\n");
  EXPECT_NE(found.err.find("plectrel: no chord of the loaded keymaps types z\n"), std::string::npos)
      << found.err;
  EXPECT_NE(found.err.find("plectrel: no chord of the loaded keymaps types é\n"),
            std::string::npos);
  EXPECT_NE(found.err.find("plectrel: no chord of the loaded keymaps types {F6}\n"),
            std::string::npos);
}

TEST_F(LearningAids, WhichDrawsTheChordOnATerminal) {
  ChildProcess which(
      terminal_launch_of(PLECTREL_EXECUTABLE, {"-f", tricky_, "--layout", "us", "--which", "@"}));
  ASSERT_EQ(which.wait_for_exit(), 0);
  // The start-up line goes to standard error, on the same terminal, before the answer.
  const std::string output = which.text(Channel::Terminal);
  ASSERT_NE(output.find("@  "), std::string::npos) << output;
  EXPECT_EQ(output.substr(output.find("@  ")),
            "@  SHIFT M000  with the NUM latch on (NUM 0000): Shift fallback: NUM M000 (2) with "
            "Shift held\n"
            "      L M R\n"
            "     ┌─┬─┬─┐\n"
            "   1 │ │●│ │\n"
            "     ├─┼─┼─┤\n"
            "   2 │ │ │ │\n"
            "     ├─┼─┼─┤\n"
            "   3 │ │ │ │\n"
            "     ├─┼─┼─┤\n"
            "   4 │ │ │ │\n"
            "     └─┴─┴─┘\n"
            "     SHIFT\n"
            "\n");
}

}  // namespace
}  // namespace plectrel::testing
