// The chord chart and card are XML documents whatever the keymap's text items hold: the chart of
// every golden keymap, and of keymaps of random text (control bytes, bytes that are no UTF-8,
// the characters XML escapes), is read by an XML parser (xmllint, Debian's libxml2-utils).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>

#include "chart/visible_text.hpp"
#include "support/case_file.hpp"
#include "support/child_process.hpp"
#include "support/driver.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

std::string xmllint_path() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "xmllint";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// xmllint's complaints about the file, empty when it is well-formed.
std::string xml_faults(const std::string& xmllint, const std::string& file,
                       const testing::TempDir& dir) {
  testing::Launch launch;
  launch.argv = {xmllint, "--noout", file};
  launch.stdout_path = dir.file("xmllint.out");
  launch.stderr_path = dir.file("xmllint.err");
  testing::ChildProcess lint(launch);
  lint.wait_for_exit(std::chrono::minutes(1));
  const std::string complaints = testing::read_file(launch.stderr_path);
  if (lint.exit_status() == 0 && complaints.empty()) return "";
  return complaints.empty() ? "xmllint failed" : complaints;
}

// Writes the chart and the card of `keymap` and has xmllint read both.
void expect_well_formed_charts(const std::string& keymap, const testing::TempDir& dir) {
  const std::string xmllint = xmllint_path();
  if (xmllint.empty()) GTEST_SKIP() << "no xmllint here (Debian: libxml2-utils)";
  for (const char* option : {"--chart", "--chart-compact"}) {
    const std::string chart = dir.file("chart.svg");
    const auto result = testing::run_driver({"-f", keymap, option, chart});
    ASSERT_TRUE(std::filesystem::exists(chart)) << option << ": " << result.err;
    EXPECT_EQ(xml_faults(xmllint, chart, dir), "") << option << " of " << keymap;
  }
}

TEST(ChartXml, EveryGoldenKeymapsChartIsWellFormed) {
  for (const auto& path :
       testing::case_files_in(std::string(PLECTREL_SOURCE_DIR) + "/tests/golden")) {
    SCOPED_TRACE(path.filename().string());
    testing::TempDir dir;
    const testing::CaseFile c = testing::read_case_file(path);
    expect_well_formed_charts(dir.write("keymap.ini", c.keymap), dir);
  }
}

// Text items of random bytes: every control byte, bytes above 0x7F alone or in sequences, and
// the characters that XML escapes, behind a backslash where the keymap needs one.
TEST(ChartXml, AChartOfRandomTextIsWellFormed) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string keymap;
    for (int finger = 0; finger < 4; ++finger) {
      for (const char button : {'L', 'M', 'R'}) {
        std::string fingers = "0000";
        fingers[finger] = button;
        std::string text;
        const int length = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i) {
          char c = static_cast<char>(random() % 256);
          if (c == '\n') c = '\x01';
          if (c == '"' || c == '\\') text += '\\';
          text += c;
        }
        keymap += "0 " + fingers + " = \"" + text + "\"\n";
      }
    }
    // A line of each control byte alone, so that each one is drawn at least once.
    for (int c = 1; c < 0x20; ++c) {
      if (c == '\n') continue;
      keymap += "FUNC " + std::string("0000").replace(c % 4, 1, 1, "LMR"[c % 3]) + " = \"" +
                std::string(1, static_cast<char>(c)) + "\"\n";
    }
    testing::TempDir dir;
    expect_well_formed_charts(dir.write("keymap.ini", keymap), dir);
  }
}

// docs/keymap.md shows the keyboard as the notation names it; the drawing must render.
TEST(ChartXml, TheKeyboardPictureOfTheDocsIsWellFormed) {
  const std::string xmllint = xmllint_path();
  if (xmllint.empty()) GTEST_SKIP() << "no xmllint here (Debian: libxml2-utils)";
  testing::TempDir dir;
  const std::string docs = std::string(PLECTREL_SOURCE_DIR) + "/docs/";
  EXPECT_EQ(xml_faults(xmllint, docs + "images/keyboard.svg", dir), "");
  EXPECT_NE(testing::read_file(docs + "keymap.md").find("](images/keyboard.svg)"),
            std::string::npos);
}

TEST(ChartXml, ControlCharactersAndStrayBytesShowAsEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } kCases[] = {
      {"a\x01z", "a\\x01z"},
      {"\t", "\\x09"},
      {"\x1b[2J", "\\x1B[2J"},
      {"\x7f", "\\x7F"},
      {"\xc2\x85", "\\x85"},                // U+0085, a C1 control
      {"\xe9t\xc3\xa9", "\\xE9t\xc3\xa9"},  // a byte that is no UTF-8, then é
      {"\xef\xbf\xbe", "\\uFFFE"},
      {"<&>\"'", "<&>\"'"},  // escaped for XML by the writer, not here
  };
  for (const auto& c : kCases) EXPECT_EQ(visible_text(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace plectrel
