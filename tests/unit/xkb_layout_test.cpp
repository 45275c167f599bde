// --layout: the XKB layout inverted for the keymap's text items. What a binding types is
// checked the way the compositor sees it: the Linux key changes the uinput output sends, run
// through an XKB state of the same layout.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <sstream>
#include <string>

#include "keymap/chord_table.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "platform/linux/uinput_key_translator.hpp"
#include "platform/linux/input_services.hpp"
#include "platform/linux/xkb_layout.hpp"
#include "layout/us_layout.hpp"

namespace plectrel {
namespace {

KeyboardLayout layout_named(const std::string& name) {
  auto layout = xkb_keyboard_layout(name);
  if (!layout) ADD_FAILURE() << layout.error().message;
  return layout ? layout.value() : KeyboardLayout{};
}

// The compositor's side: key changes in, characters out, with the same XKB layout.
class XkbCompositor {
 public:
  explicit XkbCompositor(const std::string& layout, const std::string& variant = "") {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), nullptr};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    state_.reset(xkb_state_new(keymap_.get()));
  }

  // The text the key presses type, control characters as they come (Ctrl+c gives 0x03).
  std::string type(const std::vector<KeyChange>& changes) {
    std::string text;
    for (const KeyChange& change : changes) {
      const xkb_keycode_t keycode = change.linux_key + 8;
      if (change.direction == KeyDirection::Press) {
        const std::uint32_t character = xkb_state_key_get_utf32(state_.get(), keycode);
        if (character != 0) text += static_cast<char>(character);
      }
      xkb_state_update_key(state_.get(), keycode,
                           change.direction == KeyDirection::Press ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
    return text;
  }

 private:
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_{nullptr, &xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_{nullptr, &xkb_keymap_unref};
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state_{nullptr, &xkb_state_unref};
};

// One keymap line parsed against the layout-only uinput output of `layout`, and the key changes
// its binding sends.
std::vector<KeyChange> changes_of_line(const KeyboardLayout& layout, std::string line) {
  LinuxInputServices output(layout, nullptr);
  const ModifierScanCodes modifiers = obtain_modifier_scan_codes(output);
  const KeyNameTable key_names(output);
  ChordTable table;
  std::ostringstream messages;
  KeymapContext context{table, key_names, modifiers, output, messages};
  const ChordCode code = parse_keymap_line(line, 1, context);
  EXPECT_NE(code, -1) << line << ": " << messages.str();
  std::vector<KeyChange> changes;
  if (code == -1) return changes;
  UinputKeyTranslator translator(layout);
  for (const KeyEvent& event : table.lookup(code)->events) {
    const auto direction = event.is_release() ? KeyDirection::Release : KeyDirection::Press;
    for (const KeyChange& change :
         translator.translate(static_cast<std::uint8_t>(event.key_code & 0xFF), direction)) {
      changes.push_back(change);
    }
  }
  return changes;
}

TEST(XkbLayout, UsGivesWhatWindowsGivesOnAUsKeyboard) {
  const KeyboardLayout us = layout_named("us");
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(us.vk_key_scan[c], us_vk_key_scan(static_cast<char>(c))) << "character " << c;
  }
  EXPECT_TRUE(us.altgr_keys.empty());
  EXPECT_EQ(us.level3_key, 0);
}

TEST(XkbLayout, GermanAnswersForTheKeysThatMoved) {
  const KeyboardLayout de = layout_named("de");
  EXPECT_EQ(de.level3_key, KEY_RIGHTALT);
  struct Case {
    char character;
    std::int16_t answer;
  };
  const Case cases[] = {
      {'z', 0x059},                    // on the key where US has Y
      {'y', 0x05A},                    // and the other way round
      {'Z', 0x159},  {'@', 0x651},     // AltGr+Q, reported as Ctrl+Alt
      {'#', 0x0DC},                    // the key right of Ä, where US has backslash
      {'\'', 0x1DC}, {'\\', 0x6BD},    // AltGr+ß
      {'{', 0x637},  {'|', 0x6E2},     // AltGr on the key beside left Shift
      {'-', 0x0BF},  {'\x1a', 0x259},  // Ctrl+Z is Ctrl on the key that types z
      {'^', -1},                       // a dead key alone types nothing
      {'`', -1},     {'\xe4', -1},     // text items are 8-bit; non-ASCII is not typed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(de.vk_key_scan[static_cast<unsigned char>(c.character)], c.answer)
        << "character " << c.character;
  }
  EXPECT_TRUE(de.is_altgr_key(KEY_Q));
  EXPECT_FALSE(de.is_altgr_key(KEY_T));  // its AltGr character is not ASCII
}

TEST(XkbLayout, VariantsInParentheses) {
  const KeyboardLayout nodead = layout_named("de(nodeadkeys)");
  EXPECT_EQ(nodead.vk_key_scan['^'], 0x0C0);
  EXPECT_EQ(nodead.vk_key_scan['z'], 0x059);
}

TEST(XkbLayout, UnknownLayoutIsAnErrorNamingIt) {
  for (const std::string name : {"xx", "de(nosuchvariant)", ""}) {
    const auto layout = xkb_keyboard_layout(name);
    ASSERT_FALSE(layout) << name;
    EXPECT_NE(layout.error().message.find("\"" + name + "\""), std::string::npos)
        << layout.error().message;
  }
}

TEST(XkbLayout, TextItemsTypeTheirCharactersOnTheLayout) {
  struct Case {
    std::string layout;
    std::string line;
    std::string typed;
  };
  const Case cases[] = {
      {"de", "0 L000 = \"zy@#\"", "zy@#"},
      {"de", "0 L000 = \"Zy{[]}\\\\|~\"", "Zy{[]}\\|~"},
      {"de(nodeadkeys)", "0 L000 = \"a~^`b\"", "a~^`b"},
      {"fr", "0 L000 = \"aqzw1@#\"", "aqzw1@#"},
      {"us", "0 L000 = \"Hello, World! @#~\"", "Hello, World! @#~"},
      {"de", "0 L000 = CONTROL+\"c\"", "\x03"},
  };
  for (const Case& c : cases) {
    const auto open = c.layout.find('(');
    XkbCompositor compositor(
        c.layout.substr(0, open),
        open == std::string::npos ? "" : c.layout.substr(open + 1, c.layout.size() - open - 2));
    EXPECT_EQ(compositor.type(changes_of_line(layout_named(c.layout), c.line)), c.typed)
        << c.layout << ": " << c.line;
  }
}

// Ctrl+Alt chords of keys without an AltGr character stay shortcuts.
TEST(XkbLayout, ControlAltShortcutsStayControlAlt) {
  const auto changes = changes_of_line(layout_named("de"), "0 L000 = CONTROL+ALT+\"t\"");
  const std::vector<KeyChange> expected = {
      {KEY_LEFTCTRL, KeyDirection::Press},   {KEY_LEFTALT, KeyDirection::Press},
      {KEY_T, KeyDirection::Press},          {KEY_T, KeyDirection::Release},
      {KEY_LEFTCTRL, KeyDirection::Release}, {KEY_LEFTALT, KeyDirection::Release},
  };
  EXPECT_EQ(changes, expected);
}

}  // namespace
}  // namespace plectrel
