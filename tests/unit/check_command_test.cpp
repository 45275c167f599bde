// `plectrel -f KEYMAP --check` on the keymap format's own example lines: the exact messages,
// then the summary, and the exit status.
#include <gtest/gtest.h>

#include "support/banner.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::kStartupLine;

TEST(CheckCommand, ReportsEveryFaultyExampleLineAndCountsTheRest) {
  testing::TempDir dir;
  const auto result = testing::run_program(
      // The US layout whatever the machine's keyboard settings say, for the same message.
      {"-f", std::string(PLECTREL_SOURCE_DIR) + "/tests/data/format_examples.ini", "--check",
       "--layout", "us"},
      dir);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kStartupLine);  // the report is what was asked for: standard output
  EXPECT_EQ(result.out,
            "Error in config file, line 11: SHIFT repeated in thumb field\n"
            "Error in config file, line 14:  is an Invalid Keyword\n"
            "Error in config file, line 16:  is an Invalid Keyword\n"
            "Error in config file, line 20: String argument invalid\n"
            "Error in config file, line 21: Number argument invalid\n"
            "Error in config file,line 23: Finger field LX00 is invalid\n"
            "Error in config file, line 24: Finger field L00 is invalid\n"
            "Error in config file, line 25: Finger field  is invalid\n"
            "Error in config file, line 26: Equal sign Missing\n"
            "Error in config file, line 27: Equal sign Missing\n"
            "Error in config file, line 28: SHFT not a valid thumb button keyword\n"
            "Error in config file, line 29: ENTR is an Invalid Keyword\n"
            "Error in config file, line 32: Missing closing quote\n"
            "Error in config file, line 33: Number argument invalid\n"
            "Error in config file, line 34: Character \xc3\xa9 (U+00E9) cannot be typed\n"
            // L000, 0L00, SHIFT 0R00, SHIFT 0L00 and all thumbs RRRR
            "5 bindings, 15 lines rejected\n");
}

TEST(CheckCommand, CleanKeymapSucceeds) {
  testing::TempDir dir;
  const auto result = testing::run_program(
      {"-f", dir.write("k.ini", "# letters\n0 L000 = \"a\"\n\n0 0L00 = \"b\"\r\n"), "--check"},
      dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2 bindings, 0 lines rejected\n");
  EXPECT_EQ(result.err, kStartupLine);
}

// A line that ends on a held key is valid (a sticky Shift may be meant) but is named, with the keys
// it leaves down; a line whose held keys a later item releases is not.
TEST(CheckCommand, WarnsAboutEachBindingThatLeavesKeysHeld) {
  testing::TempDir dir;
  const auto result = testing::run_program({"-f",
                                            dir.write("k.ini",
                                                      "0 L000 = ENTER+\n"
                                                      "SHIFT 0R00 = CONTROL+ALT+DELETE\n"
                                                      "0 0L00 = CONTROL+ALT+\n"
                                                      "0 0M00 = SHIFT+\n"
                                                      "0 0R00 = SHIFT\n"
                                                      "0 M000 = SHIFT+\"a\", ENTER+\n"
                                                      "0 R000 = SHIFT+\"b\"\n"),
                                            "--check"},
                                           dir);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Warning: chord 0 L000 (0x0001) leaves ENTER held; it stays down until a chord "
            "releases it or the driver stops\n"
            "Warning: chord 0 M000 (0x0002) leaves ENTER held; it stays down until a chord "
            "releases it or the driver stops\n"
            "Warning: chord 0 0L00 (0x0004) leaves CONTROL, ALT held; they stay down until a "
            "chord releases them or the driver stops\n"
            "Warning: chord 0 0M00 (0x0008) leaves SHIFT held; it stays down until a chord "
            "releases it or the driver stops\n"
            "7 bindings, 0 lines rejected\n");
}

// Each character beyond ASCII, once, in the order first met, with how the layout types it.
TEST(CheckCommand, SaysHowEachCharacterBeyondAsciiIsTyped) {
  testing::TempDir dir;
  const std::string keymap = dir.write("utf8.ini",
                                       "0 L000 = \"a\xc3\xa9\xe2\x82\xac\xd0\x96\"\n"
                                       "0 0L00 = \"\xc3\xaa\xe9\xc3\xa9\"\n");
  struct Case {
    std::vector<std::string> options;
    std::string report;
  };
  const Case cases[] = {
      {{"--layout", "fr", "--unicode-input", "ctrl-shift-u"},
       "\xc3\xa9 (U+00E9): key 2\n"
       "\xe2\x82\xac (U+20AC): key ALTGR+E\n"
       "\xd0\x96 (U+0416): Unicode entry CONTROL+SHIFT+U, SHIFT+4, SHIFT+1, SHIFT+6, SPACE\n"
       "\xc3\xaa (U+00EA): dead-key or Compose sequence 0xDB, E\n"
       "byte 0xE9: key 2\n"
       "2 bindings, 0 lines rejected\n"},
      // The trace types as Windows does on a US keyboard.
      {{"--output", "trace"},
       "Error in config file, line 2: Character byte 0xE9 cannot be typed\n"
       "\xc3\xa9 (U+00E9): Unicode input, no key\n"
       "\xe2\x82\xac (U+20AC): Unicode input, no key\n"
       "\xd0\x96 (U+0416): Unicode input, no key\n"
       "\xc3\xaa (U+00EA): Unicode input, no key\n"
       "1 bindings, 1 lines rejected\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", keymap, "--check"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = testing::run_program(args, dir);
    EXPECT_EQ(result.err, kStartupLine);
    EXPECT_EQ(result.out, c.report);
  }
}

}  // namespace
}  // namespace plectrel
