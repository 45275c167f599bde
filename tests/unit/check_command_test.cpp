// `plectrel -f KEYMAP --check` in the form editors and CI read, "PATH:LINE: message": on the
// keymap format's own example lines, and on a keymap of common mistakes whose report is kept in
// tests/data/common_mistakes.check (KEYMAP standing for the keymap's path). The driver's own
// start-up keeps the old texts (the golden case keymap_messages_then_typing).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "support/banner.hpp"
#include "support/case_file.hpp"
#include "support/driver.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::kStartupLine;

const std::string kData = std::string(PLECTREL_SOURCE_DIR) + "/tests/data/";

// The numbers of the lines reported with `severity` ("error" or "warning") for `path`.
std::vector<int> reported_lines(const std::string& report, const std::string& path,
                                const std::string& severity) {
  std::vector<int> numbers;
  for (const std::string& line : testing::lines_of(report)) {
    if (!line.starts_with(path + ":")) continue;
    const std::size_t number_end = line.find(": ", path.size() + 1);
    if (line.compare(number_end + 2, severity.size() + 1, severity + ":") != 0) continue;
    numbers.push_back(std::stoi(line.substr(path.size() + 1, number_end - path.size() - 1)));
  }
  return numbers;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(CheckCommand, ReportsEveryFaultyExampleLineWithItsFileAndCountsTheRest) {
  const std::string keymap = kData + "format_examples.ini";
  // The US layout whatever the machine's keyboard settings say, for the same message.
  const auto result = testing::run_driver({"-f", keymap, "--check", "--layout", "us"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kStartupLine);  // the report is what was asked for: standard output
  EXPECT_EQ(reported_lines(result.out, keymap, "error"),
            (std::vector<int>{11, 14, 16, 20, 21, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34}))
      << result.out;
  // The examples bind the same chords again and again: warnings, which reject nothing.
  EXPECT_EQ(reported_lines(result.out, keymap, "warning").size(), 12u) << result.out;
  // L000, 0L00, SHIFT 0R00, SHIFT 0L00 and all thumbs RRRR
  EXPECT_TRUE(result.out.ends_with("\n5 bindings, 15 lines rejected\n")) << result.out;
}

TEST(CheckCommand, ExplainsCommonMistakesExactly) {
  const std::string keymap = kData + "common_mistakes.ini";
  const auto result = testing::run_driver({"-f", keymap, "--check", "--layout", "us"});
  const std::string expected =
      replaced(testing::read_file(kData + "common_mistakes.check"), "KEYMAP:", keymap + ":");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, expected) << testing::side_by_side(testing::lines_of(expected),
                                                           testing::lines_of(result.out));
  EXPECT_EQ(result.err, kStartupLine);
}

// A chord bound again in a later file is how keymaps are layered: no warning. Bound twice in one
// file, it is, naming both lines, however far apart, and a warning fails nothing.
TEST(CheckCommand, WarnsOfAChordBoundTwiceInOneFileOnly) {
  testing::TempDir dir;
  const std::string base = dir.write("base.ini", "0 L000 = \"a\"\n0 0L00 = \"b\"\n");
  const std::string layer = dir.write("layer.ini", "0 L000 = \"c\"\n# x\nl000 0 = \"d\"\n");
  const std::string twice =
      dir.write("twice.ini", "0 L000 = \"c\"\n# x\n0 0L00 = TAB\n0 l000 = \"d\"\n");
  const auto layered = testing::run_driver({"-f", base, "-f", layer, "--check", "--layout", "us"});
  EXPECT_EQ(layered.status, 1);  // layer.ini line 3 is faulty, nothing else
  EXPECT_EQ(layered.out, layer +
                             ":3: error: \"L000\" is a finger field; the thumb field comes "
                             "before it (\"0 L000\")\n"
                             "2 bindings, 1 line rejected\n");
  const auto doubled = testing::run_driver({"-f", base, "-f", twice, "--check", "--layout", "us"});
  EXPECT_EQ(doubled.status, 0);
  EXPECT_EQ(doubled.out, twice +
                             ":4: warning: chord 0 L000 is bound again; this line replaces "
                             "line 1\n"
                             "2 bindings, 0 lines rejected\n");
}

TEST(CheckCommand, CleanKeymapSucceeds) {
  testing::TempDir dir;
  const auto result = testing::run_driver(
      {"-f", dir.write("k.ini", "# letters\n0 L000 = \"a\"\n\n0 0L00 = \"b\"\r\n"), "--check",
       "--layout", "us"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2 bindings, 0 lines rejected\n");
  EXPECT_EQ(result.err, kStartupLine);
}

// Keymaps as Windows editors save them (UTF-8 with BOM, UTF-16 either way round), in a folder
// named in Greek: every file checks with all its bindings and nothing rejected.
TEST(CheckCommand, ChecksKeymapsSavedWithAByteOrderMark) {
  testing::TempDir dir;
  const std::u16string text =
      u"# \u0394\u03b7\u03bc\u03ae\u03c4\u03c1\u03b7\u03c2\r\n"
      u"0 L000 = \"a\"\r\n0 0L00 = \"b\"\r\n0 00L0 = TAB\r\n";
  const auto utf16 = [&](bool low_first) {
    std::string bytes = low_first ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += low_first ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  };
  const std::string folder = "\xce\x94\xce\xb7\xce\xbc\xce\xae\xcf\x84\xcf\x81\xce\xb7\xcf\x82";
  std::filesystem::create_directories(dir.file(folder));
  const std::pair<std::string, std::string> keymaps[] = {
      {"utf8-bom.ini",
       "\xEF\xBB\xBF# \xce\x94\r\n0 L000 = \"a\"\r\n0 0L00 = \"b\"\r\n0 00L0 = TAB\r\n"},
      {"utf16le.ini", utf16(true)},
      {"utf16be.ini", utf16(false)},
  };
  for (const auto& [name, content] : keymaps) {
    SCOPED_TRACE(name);
    const auto result = testing::run_driver(
        {"-f", dir.write(folder + "/" + name, content), "--check", "--layout", "us"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "3 bindings, 0 lines rejected\n");
    EXPECT_EQ(result.err, kStartupLine);
  }
}

// A line that ends on a held key is valid (a sticky Shift may be meant) but is named, with the keys
// it leaves down; a line whose held keys a later item releases is not.
TEST(CheckCommand, WarnsAboutEachBindingThatLeavesKeysHeld) {
  testing::TempDir dir;
  const std::string keymap = dir.write("k.ini",
                                       "0 L000 = ENTER+\n"
                                       "SHIFT 0R00 = CONTROL+ALT+DELETE\n"
                                       "0 0L00 = CONTROL+ALT+\n"
                                       "0 0M00 = SHIFT+\n"
                                       "0 0R00 = SHIFT\n"
                                       "0 M000 = SHIFT+\"a\", ENTER+\n"
                                       "0 R000 = SHIFT+\"b\"\n"
                                       "0 0M00 = SHIFT+\n");
  const auto result = testing::run_driver({"-f", keymap, "--check", "--layout", "us"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Each at the line that bound the chord, the last one for a chord bound twice.
  EXPECT_EQ(result.out,
            keymap + ":8: warning: chord 0 0M00 is bound again; this line replaces line 4\n" +
                keymap +
                ":1: warning: chord 0 L000 (0x0001) leaves ENTER held; it stays down until a "
                "chord releases it or the driver stops\n" +
                keymap +
                ":6: warning: chord 0 M000 (0x0002) leaves ENTER held; it stays down until a "
                "chord releases it or the driver stops\n" +
                keymap +
                ":3: warning: chord 0 0L00 (0x0004) leaves CONTROL, ALT held; they stay down "
                "until a chord releases them or the driver stops\n" +
                keymap +
                ":8: warning: chord 0 0M00 (0x0008) leaves SHIFT held; it stays down until a "
                "chord releases it or the driver stops\n"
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
       keymap + ":2: error: byte 0xE9, which is no UTF-8 character, cannot be typed with this "
                "layout\n"
                "\xc3\xa9 (U+00E9): Unicode input, no key\n"
                "\xe2\x82\xac (U+20AC): Unicode input, no key\n"
                "\xd0\x96 (U+0416): Unicode input, no key\n"
                "\xc3\xaa (U+00EA): Unicode input, no key\n"
                "1 binding, 1 line rejected\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-f", keymap, "--check"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = testing::run_driver(args);
    EXPECT_EQ(result.err, kStartupLine);
    EXPECT_EQ(result.out, c.report);
  }
}

}  // namespace
}  // namespace plectrel
