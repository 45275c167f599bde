// The script language: every step with its notation, comments and escapes, and the first faulty
// line reported with its number.
#include "sim/script.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace plectrel::sim {
namespace {

Result<Script> parse(const std::string& text) {
  std::istringstream in(text);
  return parse_script(in);
}

// The one step of a one-line script.
StepAction only_step(const std::string& line) {
  auto script = parse(line + "\n");
  EXPECT_TRUE(script) << line << ": " << (script ? "" : script.error().message);
  if (!script || script.value().size() != 1) return ReleaseStep{};
  return script.value().front().action;
}

template <class Step>
Step step_as(const std::string& line) {
  const StepAction action = only_step(line);
  EXPECT_TRUE(std::holds_alternative<Step>(action)) << line;
  return std::holds_alternative<Step>(action) ? std::get<Step>(action) : Step{};
}

struct ChordCase {
  const char* line;
  ChordCode code;
};

TEST(ScriptSteps, PressReadsTheKeymapNotation) {
  const ChordCase cases[] = {
      {"press 0 L000", 0x001},
      {"press 0 0L00", 0x004},
      {"press 0 00M0", 0x020},
      {"press 0 000R", 0x0C0},
      {"press 0 RRRR", 0x0FF},
      {"press SHIFT 0000", 0x100},
      {"press SHIFT+NUM 0R00", 0x30C},
      {"press FUNC+CTRL+ALT L000", 0x1C01},
      {"press shift+num 0r00", 0x30C},  // either case, as in a keymap
      {"PRESS 0 l000", 0x001},
      {"press 0 0000", 0x000},  // nothing down is a press too
      {"press 0+SHIFT M000", 0x102},
      {"press FUNC 0000", 0x400},  // a thumb button alone is a chord
  };
  for (const auto& c : cases) EXPECT_EQ(step_as<PressStep>(c.line).code, c.code) << c.line;
}

TEST(ScriptSteps, EachStepWithItsValues) {
  EXPECT_TRUE(std::holds_alternative<ReleaseStep>(only_step("release")));
  EXPECT_EQ(step_as<HoldStep>("hold 7").packets, 7);
  EXPECT_EQ(step_as<ChordStep>("chord NUM 0L00").code, 0x204);
  EXPECT_EQ(step_as<ChordStep>("chord NUM 0L00").packets, kDefaultChordPackets);
  EXPECT_EQ(step_as<ChordStep>("chord 0 0L00 9").packets, 9);
  EXPECT_EQ(step_as<RepeatStep>("repeat 0 R00R 4").code, 0x0C3);
  EXPECT_EQ(step_as<RepeatStep>("repeat 0 R00R 4").repeats, 4);
  EXPECT_EQ(step_as<MouseStep>("mouse on").mode, MouseMode::On);
  EXPECT_EQ(step_as<MouseStep>("mouse OFF").mode, MouseMode::Off);
  EXPECT_EQ(step_as<TiltStep>("tilt -255 256").tx, -255);
  EXPECT_EQ(step_as<TiltStep>("tilt -255 256").ty, 256);
  EXPECT_EQ(step_as<WaitStep>("wait 1000000").packets, 1000000);
}

TEST(ScriptSteps, TypeResolvesEscapesAndKeepsEverythingElse) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(type "Hello, world")", "Hello, world"},
      {R"(type "a\"b")", "a\"b"},
      {R"(type "back\\slash")", "back\\slash"},
      {R"(type "one\ntwo\tthree\b")", "one\ntwo\tthree\b"},
      {R"(type "# not a comment" # but this is)", "# not a comment"},
      {R"(type "quote \" then # inside")", "quote \" then # inside"},
      {R"(type   "  blanks kept  "  )", "  blanks kept  "},
      {R"(type "")", ""},
  };
  for (const auto& [line, text] : cases) EXPECT_EQ(step_as<TypeStep>(line).text, text) << line;
}

TEST(ScriptSteps, CommentsBlankLinesAndCarriageReturnsAreSkipped) {
  auto script = parse("# a comment\n\n   \t\nchord 0 L000   # tap e\r\n  wait 2\n# end");
  ASSERT_TRUE(script) << script.error().message;
  ASSERT_EQ(script.value().size(), 2u);
  EXPECT_EQ(script.value()[0].line, 4);
  EXPECT_EQ(script.value()[1].line, 5);
  EXPECT_EQ(std::get<WaitStep>(script.value()[1].action).packets, 2);
}

struct ErrorCase {
  const char* script;
  const char* message;
};

TEST(ScriptErrors, NameTheFirstFaultyLine) {
  const ErrorCase cases[] = {
      {"jump 3",
       "line 1: unknown step \"jump\" (steps are chord, hold, mouse, press, release, repeat, "
       "tilt, type, wait)"},
      {"wait 1\n\npress 0", "line 3: usage: press THUMB FINGERS"},
      {"press 0 L000 extra", "line 1: usage: press THUMB FINGERS"},
      {"press SHFT L000",
       "line 1: \"SHFT\" is not a thumb field (0, or SHIFT, NUM, FUNC, CTRL, ALT joined by +)"},
      {"press SHIFT+ L000",
       "line 1: \"SHIFT+\" is not a thumb field (0, or SHIFT, NUM, FUNC, CTRL, ALT joined by +)"},
      {"press SHIFT+SHIFT L000", "line 1: SHIFT is named twice in \"SHIFT+SHIFT\""},
      {"press 0 L00", "line 1: \"L00\" is not a finger field (four characters of 0, L, M, R)"},
      {"press 0 LX00", "line 1: \"LX00\" is not a finger field (four characters of 0, L, M, R)"},
      {"release now", "line 1: usage: release"},
      {"hold", "line 1: usage: hold N"},
      {"hold 0", "line 1: \"0\" is not a count from 1 to 1000000"},
      {"hold 1000001", "line 1: \"1000001\" is not a count from 1 to 1000000"},
      {"hold 3x", "line 1: \"3x\" is not a count from 1 to 1000000"},
      {"hold 99999999999999999999",
       "line 1: \"99999999999999999999\" is not a count from 1 to "
       "1000000"},
      {"chord 0 0000", "line 1: a chord needs at least one button down"},
      {"chord 0 L000 3 4", "line 1: usage: chord THUMB FINGERS [N]"},
      {"chord 0 L000 -2", "line 1: \"-2\" is not a count from 1 to 1000000"},
      {"repeat 0 L000", "line 1: usage: repeat THUMB FINGERS N"},
      {"repeat 0 0000 2", "line 1: a chord needs at least one button down"},
      {"type hello", "line 1: type takes one text in double quotes, as in type \"hello\""},
      {"type \"hello", "line 1: the text has no closing double quote"},
      {"type \"hello\\", "line 1: the text has no closing double quote"},
      {"type \"a\" \"b\"", "line 1: type takes one text in double quotes; something follows it"},
      {"type \"\\q\"", "line 1: unknown escape \\q (use \\\" \\\\ \\n \\t \\b)"},
      {"mouse", "line 1: usage: mouse on|off"},
      {"mouse up", "line 1: usage: mouse on|off"},
      {"tilt 1", "line 1: usage: tilt X Y"},
      {"tilt 257 0", "line 1: \"257\" is not a tilt value from -255 to 256"},
      {"tilt 0 -256", "line 1: \"-256\" is not a tilt value from -255 to 256"},
      {"wait 1 2", "line 1: usage: wait N"},
  };
  for (const auto& c : cases) {
    auto script = parse(c.script);
    ASSERT_FALSE(script) << c.script;
    EXPECT_EQ(script.error().message, c.message) << c.script;
  }
}

}  // namespace
}  // namespace plectrel::sim
