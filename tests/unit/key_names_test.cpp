// The key names are one list: the names and codes the program lists (--list-keys), the Linux key
// each is sent as, the table of docs/keymap.md, and the names users try for some of them.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keymap/key_name_table.hpp"
#include "platform/linux/vk_to_linux_key.hpp"
#include "support/case_file.hpp"
#include "support/driver.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

struct Listed {
  std::string name, code, windows_name, sent;
  friend bool operator==(const Listed&, const Listed&) = default;
};

void PrintTo(const Listed& row, std::ostream* out) {
  *out << row.name << " " << row.code << " " << row.windows_name << " " << row.sent;
}

std::vector<Listed> listed_keys() {
  const auto result = testing::run_driver({"--list-keys"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::vector<Listed> rows;
  const auto lines = testing::lines_of(result.out);
  EXPECT_FALSE(lines.empty());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream words(lines[i]);
    Listed row;
    words >> row.name >> row.code >> row.windows_name >> row.sent;
    rows.push_back(row);
  }
  return rows;
}

// The rows of the table between the markers of docs/keymap.md, their backticks taken off.
std::vector<Listed> documented_keys() {
  const std::string doc = testing::read_file(std::string(PLECTREL_SOURCE_DIR) + "/docs/keymap.md");
  const auto begin = doc.find("<!-- key names: begin");
  const auto end = doc.find("<!-- key names: end -->");
  EXPECT_NE(begin, std::string::npos);
  EXPECT_NE(end, std::string::npos);
  std::vector<Listed> rows;
  for (const std::string& line : testing::lines_of(doc.substr(begin, end - begin))) {
    if (!line.starts_with("| `")) continue;
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
      std::string bare;
      for (char c : cell) {
        if (c != '`' && c != ' ') bare += c;
      }
      cells.push_back(bare);
    }
    if (cells.size() >= 4) rows.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return rows;
}

// Each name with its code on Windows (the virtual key) and on Linux (the uinput key).
struct NameCodes {
  const char* name;
  int virtual_key;
  int linux_key;
};

constexpr NameCodes kNameCodes[] = {
    {"BACKSPACE", 0x08, KEY_BACKSPACE},
    {"ENTER", 0x0D, KEY_ENTER},
    {"BREAK", 0x03, KEY_CANCEL},
    {"PRINT_SCR", 0x2C, KEY_SYSRQ},
    {"F13", 0x7C, KEY_F13},
    {"F24", 0x87, KEY_F24},
    {"NUM_ENTER", 0x6C, KEY_KPENTER},
    {"R_ALT", 0xA5, KEY_RIGHTALT},
    {"R_SHIFT", 0xA1, KEY_RIGHTSHIFT},
    {"R_CONTROL", 0xA3, KEY_RIGHTCTRL},
    {"LWIN", 0x5B, KEY_LEFTMETA},
    {"RWIN", 0x5C, KEY_RIGHTMETA},
    {"APPS", 0x5D, KEY_COMPOSE},
    {"L_SHIFT", 0xA0, KEY_LEFTSHIFT},
    {"L_CONTROL", 0xA2, KEY_LEFTCTRL},
    {"L_ALT", 0xA4, KEY_LEFTALT},
    {"VOLUME_MUTE", 0xAD, KEY_MUTE},
    {"VOLUME_DOWN", 0xAE, KEY_VOLUMEDOWN},
    {"VOLUME_UP", 0xAF, KEY_VOLUMEUP},
    {"MEDIA_NEXT_TRACK", 0xB0, KEY_NEXTSONG},
    {"MEDIA_PREV_TRACK", 0xB1, KEY_PREVIOUSSONG},
    {"MEDIA_STOP", 0xB2, KEY_STOPCD},
    {"MEDIA_PLAY_PAUSE", 0xB3, KEY_PLAYPAUSE},
    {"BROWSER_BACK", 0xA6, KEY_BACK},
    {"BROWSER_FORWARD", 0xA7, KEY_FORWARD},
    {"BROWSER_REFRESH", 0xA8, KEY_REFRESH},
    {"BROWSER_STOP", 0xA9, KEY_STOP},
    {"BROWSER_SEARCH", 0xAA, KEY_SEARCH},
    {"BROWSER_FAVORITES", 0xAB, KEY_BOOKMARKS},
    {"BROWSER_HOME", 0xAC, KEY_HOMEPAGE},
    {"LAUNCH_MAIL", 0xB4, KEY_MAIL},
    {"LAUNCH_MEDIA_SELECT", 0xB5, KEY_MEDIA},
    {"LAUNCH_APP1", 0xB6, KEY_COMPUTER},
    {"LAUNCH_APP2", 0xB7, KEY_CALC},
    {"SLEEP", 0x5F, KEY_SLEEP},
    {"CLEAR", 0x0C, KEY_KP5},
    {"HELP", 0x2F, KEY_HELP},
    {"PRINT", 0x2A, KEY_PRINT},
    {"CONVERT", 0x1C, KEY_HENKAN},
    {"NONCONVERT", 0x1D, KEY_MUHENKAN},
    {"PLAY", 0xFA, KEY_PLAY},
};

std::string hex_code(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

TEST(KeyNames, EachNameHasItsCodeOnBothSystemsAsListed) {
  const std::vector<Listed> listed = listed_keys();
  for (const NameCodes& expected : kNameCodes) {
    SCOPED_TRACE(expected.name);
    const auto row = std::find_if(listed.begin(), listed.end(),
                                  [&](const Listed& r) { return r.name == expected.name; });
    ASSERT_NE(row, listed.end());
    EXPECT_EQ(row->code, hex_code(expected.virtual_key));
    EXPECT_EQ(linux_key_for_virtual_key(static_cast<std::uint8_t>(expected.virtual_key)),
              expected.linux_key);
    EXPECT_EQ(row->sent, "yes");
  }
}

TEST(KeyNames, ListingIsTheTableInItsOrder) {
  const std::vector<Listed> listed = listed_keys();
  const auto names = key_names();
  ASSERT_EQ(listed.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(listed[i].name, names[i].name);
    EXPECT_EQ(listed[i].code, hex_code(names[i].key_code));
    EXPECT_EQ(listed[i].windows_name, names[i].windows_name);
  }
}

TEST(KeyNames, DocsTableIsTheList) {
  EXPECT_EQ(documented_keys(), listed_keys())
      << "docs/keymap.md is out of date: run tools/key_names_doc.py build/src/plectrel";
}

// What users of other systems call these keys is answered with the name here.
TEST(KeyNames, NamesFromOtherSystemsGetTheRightOneSuggested) {
  const struct {
    const char* tried;
    const char* meant;
  } kCases[] = {
      {"SUPER", "LWIN"}, {"WIN", "LWIN"},     {"META", "LWIN"},        {"CMD", "LWIN"},
      {"MENU", "APPS"},  {"ESC", "ESCAPE"},   {"CTRL", "CONTROL"},     {"PGUP", "PG_UP"},
      {"DEL", "DELETE"}, {"RETURN", "ENTER"}, {"MUTE", "VOLUME_MUTE"},
  };
  testing::TempDir dir;
  std::string keymap, expected;
  int line = 0;
  for (const auto& c : kCases) {
    keymap += std::string("0 L000 = ") + c.tried + "\n";
    expected += "KEYMAP:" + std::to_string(++line) + ": error: \"" + c.tried +
                "\" is not a key name; did you mean \"" + c.meant + "\"?\n";
    EXPECT_NE(key_name_for_alias(c.tried), "") << c.tried;
  }
  const std::string path = dir.write("k.ini", keymap);
  auto result = testing::run_driver({"-f", path, "--check", "--layout", "us"});
  EXPECT_EQ(result.status, 1);
  for (std::size_t at; (at = result.out.find(path)) != std::string::npos;) {
    result.out.replace(at, path.size(), "KEYMAP");
  }
  EXPECT_EQ(result.out, expected + "0 bindings, " + std::to_string(line) + " lines rejected\n");
  // Every alias names a key there is, and none is a key name itself.
  for (const auto& c : kCases) {
    const std::string_view meant = key_name_for_alias(c.tried);
    EXPECT_TRUE(std::any_of(key_names().begin(), key_names().end(), [&](const KeyName& k) {
      return k.name == meant;
    })) << c.tried;
  }
}

// The new names work in bindings like the old ones.
TEST(KeyNames, NewNamesTypeTheirKeys) {
  testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 L000 = LWIN+\"d\"\n0 M000 = VOLUME_UP\n");
  const auto result = testing::run_driver({"-f", keymap, "--dump", "--layout", "us"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("0 L000 = LWIN+\"d\"\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("0 M000 = VOLUME_UP\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace plectrel
