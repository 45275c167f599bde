// The virtual-key to Linux key table of the uinput output: it must cover every key the keymap
// can name and every key the US layout types with, and send each to the key at the same place.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <set>

#include "keymap/key_name_table.hpp"
#include "layout/us_layout.hpp"
#include "platform/linux/vk_to_linux_key.hpp"
#include "support/recording_input.hpp"

namespace plectrel {
namespace {

TEST(UinputKeyTable, EveryKeyNameHasALinuxKey) {
  testing::RecordingInput layout;
  const KeyNameTable names(layout);
  ASSERT_GE(names.rows().size(), 64u);
  for (const KeyNameRow& row : names.rows()) {
    EXPECT_NE(linux_key_for_virtual_key(static_cast<std::uint8_t>(row.key_code)), KEY_RESERVED)
        << row.name;
  }
}

TEST(UinputKeyTable, EveryKeyTheUsLayoutTypesWithHasALinuxKey) {
  for (int c = 1; c < 256; ++c) {
    const std::int16_t answer = us_vk_key_scan(static_cast<char>(c));
    if (answer == -1) continue;
    EXPECT_NE(linux_key_for_virtual_key(static_cast<std::uint8_t>(answer & 0xFF)), KEY_RESERVED)
        << "character " << c;
  }
}

TEST(UinputKeyTable, KeysWhoseLinuxCodeIsNotTheirUsScanCode) {
  struct Case {
    std::uint8_t virtual_key;
    std::uint16_t linux_key;
  };
  // Keys with the extended prefix share their scan code with another key; these and the keys
  // without a US scan code are the ones the table must place by hand.
  const Case cases[] = {
      {0x6C, KEY_KPENTER},  // NUM_ENTER, not ENTER
      {0x0D, KEY_ENTER},    {0x03, KEY_CANCEL},  {0x2C, KEY_SYSRQ},     {0x21, KEY_PAGEUP},
      {0x22, KEY_PAGEDOWN}, {0x23, KEY_END},     {0x24, KEY_HOME},      {0x25, KEY_LEFT},
      {0x26, KEY_UP},       {0x27, KEY_RIGHT},   {0x28, KEY_DOWN},      {0x2D, KEY_INSERT},
      {0x2E, KEY_DELETE},   {0x6F, KEY_KPSLASH}, {0xA3, KEY_RIGHTCTRL}, {0xA5, KEY_RIGHTALT},
      {0x5B, KEY_LEFTMETA}, {0x5D, KEY_COMPOSE}, {0x7C, KEY_F13},       {0x87, KEY_F24},
      {0xAD, KEY_MUTE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linux_key_for_virtual_key(c.virtual_key), c.linux_key) << int{c.virtual_key};
  }
}

// For the keys without the extended prefix, Linux numbers its keys like the scan codes of the
// PC keyboard, so the US layout's scan code of each such virtual key must be its Linux key.
TEST(UinputKeyTable, PlainKeysGoToTheKeyOfTheirUsScanCode) {
  const std::set<unsigned> extended = {0x03, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
                                       0x28, 0x2C, 0x2D, 0x2E, 0x6F, 0xA3, 0xA5};
  int checked = 0;
  for (unsigned vk = 0; vk < 256; ++vk) {
    const std::uint32_t scan = us_scan_code(vk);
    const bool media_key = vk >= 0xA6 && vk <= 0xB7;  // all extended
    if (scan == 0 || scan > KEY_F12 || extended.count(vk) || media_key) continue;
    const std::uint16_t key = linux_key_for_virtual_key(static_cast<std::uint8_t>(vk));
    if (key == KEY_RESERVED) continue;  // OEM-specific codes of the US table
    EXPECT_EQ(key, scan) << "vk " << vk;
    ++checked;
  }
  EXPECT_GT(checked, 80);
}

TEST(UinputKeyTable, CodesWithoutAKeyMapToNone) {
  for (std::uint8_t vk : {0x00, 0x01, 0x02, 0x04, 0x07, 0x0A, 0x3A, 0x88, 0xE8, 0xFF}) {
    EXPECT_EQ(linux_key_for_virtual_key(vk), KEY_RESERVED) << int{vk};
  }
}

TEST(UinputKeyTable, SendableKeysAreEveryMappedKeyOnceAndReachableFromX11) {
  const auto keys = sendable_linux_keys();
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  for (unsigned vk = 0; vk < 256; ++vk) {
    const std::uint16_t key = linux_key_for_virtual_key(static_cast<std::uint8_t>(vk));
    if (key == KEY_RESERVED) continue;
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), key)) << vk;
    const auto back = virtual_key_for_linux_key(key);
    ASSERT_TRUE(back) << vk;
    EXPECT_LE(*back, vk);
    EXPECT_EQ(linux_key_for_virtual_key(*back), key);
  }
  EXPECT_LT(keys.back(), 248);  // X11 key codes are the Linux key plus 8, at most 255
  EXPECT_FALSE(virtual_key_for_linux_key(KEY_RESERVED));
  EXPECT_FALSE(virtual_key_for_linux_key(KEY_KPEQUAL));
}

}  // namespace
}  // namespace plectrel
