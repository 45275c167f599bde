// The key names a keymap may use: every row in its place, scan codes asked of the layout once
// in row order, and whole, case-sensitive matching.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "keymap/key_name_table.hpp"
#include "support/recording_input.hpp"

namespace plectrel {
namespace {

struct Row {
  std::string name;
  std::int32_t key_code;
};

std::vector<Row> expected_rows() {
  std::vector<Row> rows = {
      {"BACKSPACE", 0x08},  {"ENTER", 0x0D},      {"TAB", 0x09},         {"CONTROL", 0x11},
      {"ALT", 0x12},        {"DELETE", 0x2E},     {"SHIFT", 0x10},       {"ESCAPE", 0x1B},
      {"NUM_LOCK", 0x90},   {"CAPS_LOCK", 0x14},  {"SCROLL_LOCK", 0x91}, {"ARROW_UP", 0x26},
      {"ARROW_DOWN", 0x28}, {"ARROW_LEFT", 0x25}, {"ARROW_RIGHT", 0x27},
  };
  for (int n = 1; n <= 24; ++n) rows.push_back({"F" + std::to_string(n), 0x6F + n});
  const std::vector<Row> middle = {
      {"PRINT_SCR", 0x2C}, {"PAUSE", 0x13}, {"BREAK", 0x03},   {"INSERT", 0x2D},
      {"HOME", 0x24},      {"PG_UP", 0x21}, {"PG_DOWN", 0x22}, {"END", 0x23},
  };
  rows.insert(rows.end(), middle.begin(), middle.end());
  for (int n = 1; n <= 9; ++n) rows.push_back({"NUM_" + std::to_string(n), 0x60 + n});
  const std::vector<Row> tail = {
      {"NUM_0", 0x60},    {"NUM_TIMES", 0x6A}, {"NUM_DIVIDE", 0x6F}, {"NUM_MINUS", 0x6D},
      {"NUM_PLUS", 0x6B}, {"NUM_ENTER", 0x6C}, {"NUM_PERIOD", 0x6E}, {"R_ALT", 0xA5},
      {"R_SHIFT", 0xA1},  {"R_CONTROL", 0xA3},
  };
  rows.insert(rows.end(), tail.begin(), tail.end());
  // The names added after the first 66, which keep their places.
  const std::vector<Row> added = {
      {"LWIN", 0x5B},
      {"RWIN", 0x5C},
      {"APPS", 0x5D},
      {"L_SHIFT", 0xA0},
      {"L_CONTROL", 0xA2},
      {"L_ALT", 0xA4},
      {"VOLUME_MUTE", 0xAD},
      {"VOLUME_DOWN", 0xAE},
      {"VOLUME_UP", 0xAF},
      {"MEDIA_NEXT_TRACK", 0xB0},
      {"MEDIA_PREV_TRACK", 0xB1},
      {"MEDIA_STOP", 0xB2},
      {"MEDIA_PLAY_PAUSE", 0xB3},
      {"BROWSER_BACK", 0xA6},
      {"BROWSER_FORWARD", 0xA7},
      {"BROWSER_REFRESH", 0xA8},
      {"BROWSER_STOP", 0xA9},
      {"BROWSER_SEARCH", 0xAA},
      {"BROWSER_FAVORITES", 0xAB},
      {"BROWSER_HOME", 0xAC},
      {"LAUNCH_MAIL", 0xB4},
      {"LAUNCH_MEDIA_SELECT", 0xB5},
      {"LAUNCH_APP1", 0xB6},
      {"LAUNCH_APP2", 0xB7},
      {"SLEEP", 0x5F},
      {"CLEAR", 0x0C},
      {"HELP", 0x2F},
      {"PRINT", 0x2A},
      {"CONVERT", 0x1C},
      {"NONCONVERT", 0x1D},
      {"PLAY", 0xFA},
  };
  rows.insert(rows.end(), added.begin(), added.end());
  return rows;
}

TEST(KeyNameTable, HoldsEveryRowInOrderWithTheLayoutsScanCodes) {
  testing::RecordingInput input;
  const KeyNameTable table(input);
  const auto expected = expected_rows();
  ASSERT_EQ(expected.size(), 97u);
  ASSERT_EQ(table.rows().size(), expected.size());
  std::vector<std::string> expected_calls;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const KeyNameRow& row = table.rows()[i];
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(row.name, expected[i].name);
    EXPECT_EQ(row.key_code, expected[i].key_code);
    EXPECT_EQ(row.scan_code, static_cast<std::int32_t>(us_scan_code(row.key_code)));
    char call[40];
    std::snprintf(call, sizeof call, "MapVirtualKeyA 0x%02x 0", expected[i].key_code);
    expected_calls.push_back(call);
  }
  EXPECT_EQ(input.calls, expected_calls);
}

TEST(KeyNameTable, MatchesWholeUpperCaseNamesOnly) {
  testing::RecordingInput input;
  const KeyNameTable table(input);
  const std::vector<std::pair<std::string, std::int32_t>> found = {
      {"NUM_ENTER", 0x6C}, {"ENTER", 0x0D}, {"BREAK", 0x03},   {"F10", 0x79},
      {"F1", 0x70},        {"R_ALT", 0xA5}, {"R_SHIFT", 0xA1}, {"R_CONTROL", 0xA3},
  };
  for (const auto& [name, key_code] : found) {
    const KeyNameRow* row = table.lookup_key_name(name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->key_code, key_code) << name;
  }
  for (const std::string name : {"NUM_10", "F25", "F", "enter", "Enter", "", "ENTER ", "ENTE"}) {
    EXPECT_EQ(table.lookup_key_name(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace plectrel
