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
      {"-f", std::string(PLECTREL_SOURCE_DIR) + "/tests/data/format_examples.ini", "--check"}, dir);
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

}  // namespace
}  // namespace plectrel
