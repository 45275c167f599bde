// Reading keymap files: whole lines however long, numbered as they stand in the file, CRLF
// files read like LF files, and no content (binary, NUL bytes, noise) breaks the reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

namespace fs = std::filesystem;
using testing::KeymapHarness;
using Outcome = KeymapLoad::Outcome;

// A folder of its own for each test, removed afterwards.
class KeymapLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / ("plectrel-keymap-" + std::string(test->name()) + "-" +
                                           std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(file_path(), fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  std::string file_path() const { return (folder_ / "keymap.ini").string(); }

  std::string write_file(const std::string& content) {
    std::ofstream(file_path(), std::ios::binary) << content;
    return file_path();
  }

  KeymapLoad::Outcome load(const std::string& content) {
    return load_keymap(write_file(content), keymap.context).outcome;
  }

  KeymapHarness keymap;
  fs::path folder_;
};

TEST_F(KeymapLoader, ReadsCrLfLinesLikeLfLines) {
  EXPECT_EQ(load("0 L000 = ENTER\r\nbad\r\n\r\n0 0L00 = \"a\"\r\n0 00L0 =\r\n"), Outcome::Read);
  EXPECT_EQ(keymap.messages.str(),
            "Error in config file, line 2: BAD not a valid thumb button keyword\n");
  EXPECT_EQ(keymap.stored(0x001), "+ENTER -ENTER");
  EXPECT_EQ(keymap.stored(0x004), "+A -A");
  EXPECT_EQ(keymap.stored(0x010), "");
}

TEST_F(KeymapLoader, NumbersWholeLinesAsTheyStandInTheFile) {
  std::string long_line = "0 L000 = ENTER";  // 150 characters, 70 events
  while (long_line.size() < 150) long_line += ",TAB";
  long_line.resize(150);
  std::string line_of_119 = "0 0L00 = \"a\"";
  line_of_119 += std::string(119 - line_of_119.size(), ' ');
  ASSERT_EQ(long_line.size(), 150u);
  EXPECT_EQ(load(long_line + "\n" + line_of_119 + "\nbad\n0 00L0 = ESCAPE\n"), Outcome::Read);
  EXPECT_EQ(keymap.messages.str(),
            "Error in config file, line 3: BAD not a valid thumb button keyword\n");
  EXPECT_EQ(keymap.table.lookup(0x001)->events.size(), 2u + 2u * 34u);
  EXPECT_EQ(keymap.stored(0x004), "+A -A");
  EXPECT_EQ(keymap.stored(0x010), "+ESCAPE -ESCAPE");
}

TEST_F(KeymapLoader, ReadsALastLineWithoutLineFeed) {
  EXPECT_EQ(load("0 L000 = ENTER\n0 0L00 = SHIFT+"), Outcome::Read);
  EXPECT_EQ(keymap.stored(0x004), "+SHIFT");
  EXPECT_EQ(load("0 00L0 = \"a"), Outcome::Read);
  EXPECT_EQ(keymap.messages.str(), "Error in config file, line 1: Missing closing quote\n");
}

TEST_F(KeymapLoader, AnEmptyFileCountsAsLoaded) {
  EXPECT_EQ(load(""), Outcome::Read);
  EXPECT_EQ(keymap.table.bound_count(), 0);
}

TEST_F(KeymapLoader, ReportsAFileItCannotOpenWithoutAWord) {
  EXPECT_EQ(load_keymap((folder_ / "missing.ini").string(), keymap.context).outcome,
            Outcome::NotOpened);
  EXPECT_EQ(load_keymap(folder_.string(), keymap.context).outcome, Outcome::NotOpened);
  EXPECT_EQ(load_keymap("", keymap.context).outcome, Outcome::NotOpened);
  const std::string file = write_file("0 L000 = ENTER\n");
  EXPECT_EQ(load_keymap(file + "/below-a-file.ini", keymap.context).outcome, Outcome::NotOpened);
  EXPECT_EQ(keymap.messages.str(), "");
  EXPECT_EQ(keymap.table.bound_count(), 0);
}

TEST_F(KeymapLoader, ReportsAnUnreadableFileAsNotOpened) {
  const std::string path = write_file("0 L000 = ENTER\n");
  fs::permissions(path, fs::perms::none);
  if (std::ifstream(path)) GTEST_SKIP() << "this user may read any file";
  EXPECT_EQ(load_keymap(path, keymap.context).outcome, Outcome::NotOpened);
  EXPECT_EQ(keymap.table.bound_count(), 0);
}

TEST_F(KeymapLoader, TakesNulBytesAsCharacters) {
  const std::string nul(1, '\0');
  EXPECT_EQ(load("0 L000 = \"a" + nul + "b\"\n" + nul + nul + " 0L00 = TAB\n0 00L0 = TAB\n"),
            Outcome::Read);
  EXPECT_EQ(keymap.messages.str(),
            "Error in config file, line 1: Character cannot be typed\n"
            "Error in config file, line 2: \\x00\\x00 not a valid thumb button keyword\n");
  EXPECT_EQ(keymap.table.bound_count(), 1);
  EXPECT_EQ(keymap.stored(0x010), "+TAB -TAB");
}

TEST_F(KeymapLoader, ReadsAMegabyteLineWhole) {
  const std::string name(1 << 20, 'X');
  EXPECT_EQ(
      load("0 L000 = " + name + "\n0 0L00 = \"" + std::string(1 << 20, 'a') + "\"\n0 00L0 = TAB\n"),
      Outcome::Read);
  EXPECT_EQ(keymap.messages.str(), "Error in config file, line 1: " + name +
                                       " is an Invalid Keyword\n"
                                       "Error in config file, line 2: Too many key events\n");
  EXPECT_EQ(keymap.stored(0x010), "+TAB -TAB");
}

TEST_F(KeymapLoader, StopsAtALineLongerThanAnyKeymapLine) {
  EXPECT_EQ(load("0 L000 = TAB\n" + std::string((16 << 20) + 1, 'X') + "\n0 0L00 = TAB\n"),
            Outcome::Read);
  EXPECT_EQ(keymap.messages.str(),
            "Error in config file, line 2: Line too long, the rest of the file is not read\n");
  EXPECT_EQ(keymap.context.rejected_lines, 1);
  EXPECT_EQ(keymap.table.bound_count(), 1);
}

TEST_F(KeymapLoader, AnEndlessDeviceIsReadOnlyUpToTheLongestLine) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  EXPECT_EQ(load_keymap("/dev/zero", keymap.context).outcome, Outcome::Read);
  EXPECT_EQ(keymap.context.rejected_lines, 1);
}

// A file that opens but fails to read (the memory file of a process answers EIO at address 0)
// is told from one that cannot be opened, with the system's reason; nothing escapes.
TEST_F(KeymapLoader, ReportsAFileThatFailsToReadWithTheSystemsReason) {
  const KeymapLoad load = load_keymap("/proc/self/mem", keymap.context);
  EXPECT_EQ(load.outcome, Outcome::ReadFailed);
  EXPECT_EQ(load.reason, std::strerror(EIO));
  EXPECT_EQ(keymap.messages.str(), "");
}

// A file larger than any keymap is read up to 64 MiB and no further, with a message; one of
// exactly 64 MiB is read whole.
TEST_F(KeymapLoader, StopsReadingAFileAt64MiB) {
  const std::string line = "0 L000 = TAB\n";
  std::string content;
  while (content.size() + line.size() <= (std::size_t{64} << 20)) content += line;
  content += std::string((std::size_t{64} << 20) - content.size(), '\n');
  EXPECT_EQ(load(content), Outcome::Read);
  EXPECT_EQ(keymap.messages.str(), "");
  const auto lines = static_cast<std::int64_t>(std::count(content.begin(), content.end(), '\n'));
  EXPECT_EQ(load(content + "0 0L00 = TAB\n"), Outcome::Read);
  EXPECT_EQ(keymap.messages.str(),
            "Error in config file, line " + std::to_string(lines + 1) +
                ": File larger than 64 MiB, the rest of the file is not read\n");
  EXPECT_EQ(keymap.table.lookup(0x004), nullptr);
}

// Of a file full of faults the first thousand are shown and then how many more there were; all
// of them count, and the good lines after them still load.
TEST_F(KeymapLoader, ShowsAThousandFaultsOfAFileAndCountsTheRest) {
  std::string content;
  for (int i = 0; i < 1500; ++i) content += "bad\n";
  content += "0 L000 = TAB\n";
  EXPECT_EQ(load(content), Outcome::Read);
  const std::string messages = keymap.messages.str();
  EXPECT_EQ(keymap.context.rejected_lines, 1500);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1001);
  EXPECT_NE(messages.find("line 1000: BAD not a valid thumb button keyword\n"), std::string::npos);
  EXPECT_EQ(messages.find("line 1001:"), std::string::npos);
  EXPECT_TRUE(messages.ends_with(
      "Error in config file, line 1501: 500 more faulty lines not shown (1000 are shown per "
      "file)\n"))
      << messages.substr(messages.size() - 200);
  EXPECT_NE(keymap.table.lookup(0x001), nullptr);
}

// Random bytes, and random runs of the grammar's own pieces, which reach deeper into a line.
std::string keymap_noise(std::size_t size) {
  static const char* const kPieces[] = {
      "0 ",     "L000 ", "0R0M ", "= ", "=",     "\"",    "\\",          "SHIFT", "+",
      ",",      " ",     "\t",    "\n", "\r\n",  "ENTER", "NUM_ENTER",   "65",    "300",
      "\"aB\"", "CTRL",  "#",     ";",  "R_ALT", "\0",    "99999999999",
  };
  std::mt19937 random(20240611);
  std::string noise;
  noise.reserve(size);
  while (noise.size() < size / 2) noise += static_cast<char>(random() & 0xFF);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  while (noise.size() < size) {
    const char* chosen = kPieces[piece(random)];
    noise += *chosen == '\0' ? std::string(1, '\0') : std::string(chosen);
  }
  return noise;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(KeymapLoader, SurvivesTenMegabytesOfNoise) {
  EXPECT_EQ(load(keymap_noise(10 << 20)), Outcome::Read);
  const std::string messages = keymap.messages.str();
  EXPECT_GT(keymap.context.rejected_lines, 0);
  EXPECT_GT(keymap.table.bound_count(), 0);
  // At most a thousand of them shown, and then a line that counts the rest.
  const int shown = std::min(keymap.context.rejected_lines, 1000);
  EXPECT_EQ(count_of(messages, "Error in config file,"),
            shown + (keymap.context.rejected_lines > shown ? 1 : 0));
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* binding = keymap.table.lookup(code);
    if (binding != nullptr) {
      ASSERT_LE(binding->events.size(), 120u) << code;
    }
  }
}

// UTF-16 bytes of `text` (which is ASCII, or UTF-8 of characters in the BMP and beyond), with
// the mark first.
std::string utf16(const std::u32string& text, bool low_first) {
  std::string bytes = low_first ? "\xFF\xFE" : "\xFE\xFF";
  const auto unit = [&](char32_t u) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    bytes += low_first ? std::string{low, high} : std::string{high, low};
  };
  for (const char32_t c : text) {
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return bytes;
}

// What Windows editors save: Notepad's "UTF-8 with BOM", "Unicode" (UTF-16LE) and "Unicode big
// endian". The mark is no part of the first line, UTF-16 reads as the same text, and every line
// keeps its number (the faulty one is line 3 in each).
TEST_F(KeymapLoader, ReadsTheTextBehindAByteOrderMark) {
  const std::u32string text =
      U"0 L000 = \"\u00e9\"\r\n; comment \u0394\u03b7\u03bc\r\nbad\r\n0 0L00 = \"\U0001F600\"\r\n"
      U"0 00L0 = TAB";
  std::string plain;
  for (const char32_t c : text) plain += static_cast<char>(c < 0x80 ? c : '?');
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with BOM",
       "\xEF\xBB\xBF"
       "0 L000 = \"\xC3\xA9\"\r\n; comment \xCE\x94\xCE\xB7\xCE\xBC\r\nbad\r\n"
       "0 0L00 = \"\xF0\x9F\x98\x80\"\r\n0 00L0 = TAB"},
      {"UTF-16LE", utf16(text, true)},
      {"UTF-16BE", utf16(text, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeymapHarness fresh;
    EXPECT_EQ(load_keymap(write_file(c.bytes), fresh.context).outcome, Outcome::Read);
    EXPECT_EQ(fresh.messages.str(),
              "Error in config file, line 3: BAD not a valid thumb button keyword\n");
    EXPECT_EQ(fresh.stored(0x001), "+U+00E9 -U+00E9");
    EXPECT_EQ(fresh.stored(0x004), "+U+1F600 -U+1F600");
    EXPECT_EQ(fresh.stored(0x010), "+TAB -TAB");
  }
}

// Broken UTF-16 loses only what is broken: a lone surrogate and an odd last byte become U+FFFD
// (which the parser takes as any other character), and the lines around them still load. A file
// that is only a mark is an empty keymap; a first line that merely starts like a mark is read as it
// is.
TEST_F(KeymapLoader, ReadsBrokenUtf16AndNearMarksSafely) {
  std::string broken = utf16(U"0 L000 = TAB\n0 0L00 = \"", true);
  broken += std::string("\x00\xD8", 2);  // a high surrogate with no low one after it
  broken += utf16(U"\"\n0 00L0 = ESCAPE\n", true).substr(2) + "x";
  EXPECT_EQ(load(broken), Outcome::Read);
  EXPECT_EQ(keymap.messages.str(),
            "Error in config file, line 4: \xEF\xBF\xBD not a valid thumb button keyword\n");
  EXPECT_EQ(keymap.stored(0x001), "+TAB -TAB");
  EXPECT_EQ(keymap.stored(0x004), "+U+FFFD -U+FFFD");
  EXPECT_EQ(keymap.stored(0x010), "+ESCAPE -ESCAPE");

  for (const std::string mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    KeymapHarness fresh;
    EXPECT_EQ(load_keymap(write_file(mark), fresh.context).outcome, Outcome::Read);
    EXPECT_EQ(fresh.messages.str(), "");
    EXPECT_EQ(fresh.table.bound_count(), 0);
  }
  KeymapHarness near;
  EXPECT_EQ(load_keymap(write_file("\xEF\xBB\n0 L000 = TAB\n"), near.context).outcome,
            Outcome::Read);
  EXPECT_EQ(near.messages.str(),
            "Error in config file, line 1: \\xef\\xbb not a valid thumb button keyword\n");
  EXPECT_EQ(near.stored(0x001), "+TAB -TAB");
}

}  // namespace
}  // namespace plectrel
