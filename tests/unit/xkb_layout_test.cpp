// --layout: the XKB layout inverted for the keymap's text items. What a binding types is
// checked the way the compositor sees it: the Linux key changes the uinput output sends, run
// through an XKB state of the same layout.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <sstream>
#include <string>

#include "keymap/chord_table.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "layout/us_layout.hpp"
#include "platform/linux/input_services.hpp"
#include "platform/linux/keyboard_settings.hpp"
#include "platform/linux/layout_choice.hpp"
#include "platform/linux/uinput_key_translator.hpp"
#include "platform/linux/vk_to_linux_key.hpp"
#include "platform/linux/xkb_layout.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

KeyboardLayout layout_named(const std::string& name) {
  auto layout = xkb_keyboard_layout(name);
  if (!layout) ADD_FAILURE() << layout.error().message;
  return layout ? layout.value() : KeyboardLayout{};
}

// The compositor's side: key changes in, characters out (UTF-8), with the same XKB layout and
// the Compose table a desktop applies to dead keys and the Compose key.
class XkbCompositor {
 public:
  explicit XkbCompositor(const std::string& layout, const std::string& variant = "") {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), nullptr};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    state_.reset(xkb_state_new(keymap_.get()));
    compose_table_.reset(xkb_compose_table_new_from_locale(context_.get(), "en_US.UTF-8",
                                                           XKB_COMPOSE_COMPILE_NO_FLAGS));
    compose_.reset(xkb_compose_state_new(compose_table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
  }

  // The text the key presses type, control characters as they come (Ctrl+c gives 0x03).
  std::string type(const std::vector<KeyChange>& changes) {
    std::string text;
    for (const KeyChange& change : changes) {
      const xkb_keycode_t keycode = change.linux_key + 8;
      if (change.direction == KeyDirection::Press) text += typed_by(keycode);
      xkb_state_update_key(state_.get(), keycode,
                           change.direction == KeyDirection::Press ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
    return text;
  }

 private:
  std::string typed_by(xkb_keycode_t keycode) {
    char utf8[64] = {};
    xkb_compose_state_feed(compose_.get(), xkb_state_key_get_one_sym(state_.get(), keycode));
    switch (xkb_compose_state_get_status(compose_.get())) {
      case XKB_COMPOSE_COMPOSED:
        xkb_compose_state_get_utf8(compose_.get(), utf8, sizeof utf8);
        xkb_compose_state_reset(compose_.get());
        return utf8;
      case XKB_COMPOSE_NOTHING:
        xkb_state_key_get_utf8(state_.get(), keycode, utf8, sizeof utf8);
        return utf8;
      case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(compose_.get());
        return "";
      default:  // composing: the key is part of a sequence
        return "";
    }
  }

  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_{nullptr, &xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_{nullptr, &xkb_keymap_unref};
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state_{nullptr, &xkb_state_unref};
  std::unique_ptr<xkb_compose_table, decltype(&xkb_compose_table_unref)> compose_table_{
      nullptr, &xkb_compose_table_unref};
  std::unique_ptr<xkb_compose_state, decltype(&xkb_compose_state_unref)> compose_{
      nullptr, &xkb_compose_state_unref};
};

// A keymap read against the layout-only uinput output of `layout`.
struct LayoutKeymap {
  explicit LayoutKeymap(const KeyboardLayout& layout,
                        UnicodeInput unicode_input = UnicodeInput::None)
      : output(layout, nullptr, unicode_input) {}

  LinuxInputServices output;
  const ModifierScanCodes modifiers = obtain_modifier_scan_codes(output);
  const KeyNameTable key_names{output};
  ChordTable table;
  std::ostringstream messages;
  KeymapContext context{table, key_names, modifiers, output, messages};
};

// One keymap line parsed against the layout-only uinput output of `layout`, and the key changes
// its binding sends.
std::vector<KeyChange> changes_of_line(const KeyboardLayout& layout, std::string line,
                                       UnicodeInput unicode_input = UnicodeInput::None) {
  LayoutKeymap keymap(layout, unicode_input);
  const ChordCode code = parse_keymap_line(line, 1, keymap.context);
  EXPECT_NE(code, -1) << line << ": " << keymap.messages.str();
  std::vector<KeyChange> changes;
  if (code == -1) return changes;
  UinputKeyTranslator translator(layout);
  for (const KeyEvent& event : keymap.table.lookup(code)->events) {
    const auto direction = event.is_release() ? KeyDirection::Release : KeyDirection::Press;
    for (const KeyChange& change :
         translator.translate(static_cast<std::uint8_t>(event.virtual_key & 0xFF), direction)) {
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
      {'`', -1},     {'\xe4', -1},     // beyond ASCII, answers come from typing_of
  };
  for (const Case& c : cases) {
    EXPECT_EQ(de.vk_key_scan[static_cast<unsigned char>(c.character)], c.answer)
        << "character " << c.character;
  }
  EXPECT_TRUE(de.is_altgr_key(KEY_Q));
  EXPECT_FALSE(de.is_altgr_key(KEY_T));  // its AltGr character is not ASCII: it takes AltGr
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

XkbCompositor compositor_of(const std::string& layout) {
  const auto open = layout.find('(');
  return XkbCompositor(
      layout.substr(0, open),
      open == std::string::npos ? "" : layout.substr(open + 1, layout.size() - open - 2));
}

// Text items type on the layout by their own events, the key translator left out: it only
// stands in for AltGr where a line holds Ctrl and Alt itself.
TEST(XkbLayout, TextItemsNeedNoAltGrStandIn) {
  const struct {
    const char* layout;
    const char* text;
  } kCases[] = {
      {"de", "zy@#{[]}\\|~\xe2\x82\xac"},
      {"fr", "aqzw1@#{[|]}\xc3\xa9"},
      {"ch", "@#|\xc3\xa4\xe2\x89\xb2"},  // the last through a dead key, then AltGr+<
      {"de(neo)", "[]{}\\"},              // its level-3 key is not right Alt
  };
  for (const auto& c : kCases) {
    const KeyboardLayout layout = layout_named(c.layout);
    LayoutKeymap keymap(layout);
    std::string escaped;
    for (const char ch : std::string(c.text)) {
      if (ch == '"' || ch == '\\') escaped += '\\';
      escaped += ch;
    }
    std::string line = "0 L000 = \"" + escaped + "\"\n";
    ASSERT_EQ(parse_keymap_line(line, 1, keymap.context), 1)
        << c.layout << ": " << keymap.messages.str();
    std::vector<KeyChange> changes;
    for (const KeyEvent& event : keymap.table.lookup(1)->events) {
      // AltGr as the Linux output sends it: the layout's level-3 key.
      const std::uint16_t key =
          event.is_altgr()
              ? layout.level3_key
              : linux_key_for_virtual_key(static_cast<std::uint8_t>(event.virtual_key & 0xFF));
      EXPECT_NE(key, KEY_LEFTCTRL) << c.layout;
      EXPECT_NE(key, KEY_LEFTALT) << c.layout;
      changes.push_back({key, event.is_release() ? KeyDirection::Release : KeyDirection::Press});
    }
    EXPECT_EQ(compositor_of(c.layout).type(changes), c.text) << c.layout;
  }
}

// A character beyond ASCII at the AltGr level holds the AltGr key itself around its key, as an
// event of its own: the output sends the layout's AltGr key, never a Ctrl+Alt to undo.
TEST(XkbLayout, TextAtTheAltGrLevelHoldsTheAltGrKey) {
  const KeyboardLayout layout = layout_named("de");
  LayoutKeymap keymap(layout);
  std::string line = "0 L000 = \"\xe2\x82\xac\"\n";  // the euro sign: AltGr+E
  ASSERT_EQ(parse_keymap_line(line, 1, keymap.context), 1) << keymap.messages.str();
  const auto altgr_scan = static_cast<std::int32_t>(
      keymap.output.MapVirtualKeyA(win32::VK_RMENU, win32::MAPVK_VK_TO_VSC));
  const auto e_scan =
      static_cast<std::int32_t>(keymap.output.MapVirtualKeyA('E', win32::MAPVK_VK_TO_VSC));
  const std::vector<KeyEvent> expected = {altgr_press(altgr_scan), key_press('E', e_scan),
                                          key_release('E', e_scan), altgr_release(altgr_scan)};
  EXPECT_EQ(keymap.table.lookup(1)->events, expected);
  EXPECT_TRUE(expected.front().is_altgr());
}

// Characters beyond ASCII, typed by the keys of the layout at any level, or through its dead
// keys, as the compositor's XKB state and Compose table make them.
TEST(XkbLayout, UnicodeTextTypesOnEveryLevelAndThroughDeadKeys) {
  struct Case {
    std::string layout;
    std::string text;
    TypingWay way_of_first;
  };
  const Case cases[] = {
      {"de", "äöüß", TypingWay::Keys},
      {"de", "ÄÖÜ", TypingWay::Keys},         // Shift
      {"de", "€", TypingWay::Keys},           // AltGr+E
      {"de", "µ", TypingWay::Keys},           // AltGr+M
      {"de", "ẞ", TypingWay::Keys},           // Shift+AltGr+ß
      {"de", "éèâ", TypingWay::KeySequence},  // the dead acute, grave and circumflex keys
      {"de", "^", TypingWay::KeySequence},    // ASCII only a dead key gives: dead key, space
      {"fr", "éèàçù", TypingWay::Keys},
      {"fr", "êô", TypingWay::KeySequence},        // dead circumflex beside P
      {"fr", "ë", TypingWay::KeySequence},         // Shift+dead circumflex is the dead diaeresis
      {"us(intl)", "ëÿ", TypingWay::KeySequence},  // dead diaeresis (Shift+'), then e
      {"us(intl)", "ü", TypingWay::Keys},          // AltGr+y is shorter than dead diaeresis, u
      {"us(intl)", "éç", TypingWay::Keys},         // AltGr+e, AltGr+comma
      {"us(intl)", "ã", TypingWay::KeySequence},   // dead tilde, then a
      {"ch", "üöä", TypingWay::Keys},
      {"ch", "èéà", TypingWay::Keys},       // Shift on ü, ö, ä
      {"ch", "ñ", TypingWay::KeySequence},  // dead tilde (AltGr+^), then n
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout + ": " + c.text);
    const KeyboardLayout layout = layout_named(c.layout);
    const TextUnit first = decode_text_unit(c.text);
    EXPECT_EQ(layout.typing_of(first.value).way, c.way_of_first);
    XkbCompositor compositor = compositor_of(c.layout);
    EXPECT_EQ(compositor.type(changes_of_line(layout, "0 L000 = \"" + c.text + "\"")), c.text);
  }
}

// A character that no key and no dead key of the layout gives, only the Compose key: on
// de(us), Compose is AltGr+c, and © is Compose, o, c.
TEST(XkbLayout, ACharacterOnlyComposeReaches) {
  const KeyboardLayout layout = layout_named("de(us)");
  const CharacterTyping copyright = layout.typing_of(U'\u00a9');
  ASSERT_EQ(copyright.way, TypingWay::KeySequence);
  ASSERT_EQ(copyright.strokes.size(), 3u);
  EXPECT_EQ(copyright.strokes[0], (KeyStroke{'C', 0, AltGr::With}));  // Compose
  XkbCompositor compositor = compositor_of("de(us)");
  EXPECT_EQ(compositor.type(changes_of_line(layout, "0 L000 = \"©\"")), "©");
}

// Without a Compose table, dead keys reach nothing: only what keys give by themselves.
TEST(XkbLayout, NoComposeTableLeavesOnlyTheKeys) {
  const auto layout = xkb_keyboard_layout("us(intl)", "");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout.value().typing_of(U'\u00fc').way, TypingWay::Keys);  // AltGr+y
  EXPECT_EQ(layout.value().typing_of(U'\u00e3').way, TypingWay::Cannot);
}

TEST(XkbLayout, CharactersNoWayReachesAreRejectedWithTheOldText) {
  LayoutKeymap keymap(layout_named("de"));
  std::string line = "0 L000 = \"aЖ\"\n";
  EXPECT_EQ(parse_keymap_line(line, 3, keymap.context), kNoChord);
  EXPECT_EQ(keymap.messages.str(), "Error in config file, line 3: Character cannot be typed\n");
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

// --unicode-input ctrl-shift-u: what no key reaches goes through the GTK/IBus entry, typed on
// the layout's own keys (the digits of "fr" need Shift).
TEST(XkbLayout, TheUnicodeEntryTypesCtrlShiftUTheHexDigitsAndSpace) {
  for (const std::string name : {"de", "fr", "us"}) {
    SCOPED_TRACE(name);
    XkbCompositor compositor = compositor_of(name);
    const auto changes =
        changes_of_line(layout_named(name), "0 L000 = \"aЖ😀\"", UnicodeInput::CtrlShiftU);
    // Ctrl+Shift+U reads as the control character 0x15 in the compositor's state.
    EXPECT_EQ(compositor.type(changes),
              "a\x15"
              "416 \x15"
              "1f600 ");
  }
  // Characters the layout has keys for keep them.
  EXPECT_EQ(compositor_of("de").type(
                changes_of_line(layout_named("de"), "0 L000 = \"ä\"", UnicodeInput::CtrlShiftU)),
            "ä");
}

TEST(KeyboardSettings, TheFirstLayoutAndItsVariant) {
  testing::TempDir dir;
  struct Case {
    std::string content;
    std::optional<std::string> layout;
  };
  const Case cases[] = {
      {"# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\n"
       "XKBOPTIONS=\"\"\nBACKSPACE=\"guess\"\n",
       "de"},
      {"XKBLAYOUT=\"de\"\nXKBVARIANT=\"nodeadkeys\"\n", "de(nodeadkeys)"},
      {"XKBLAYOUT='fr'\n", "fr"},
      {"export XKBLAYOUT=ch\nexport XKBVARIANT=fr\n", "ch(fr)"},
      {"XKBLAYOUT=\"us,ru\"\nXKBVARIANT=\"intl,\"\n", "us(intl)"},
      {"XKBLAYOUT=\"us,de\"\nXKBVARIANT=\",nodeadkeys\"\n", "us"},
      {"  XKBLAYOUT=\"gb\"  \r\n", "gb"},
      {"#XKBLAYOUT=\"de\"\nXKBMODEL=pc105\n", std::nullopt},
      {"XKBLAYOUT=\"\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layout_from_keyboard_settings(dir.write("keyboard", c.content)), c.layout)
        << c.content;
  }
  EXPECT_EQ(layout_from_keyboard_settings(dir.file("absent")), std::nullopt);
}

TEST(LayoutChoice, LayoutOptionThenTheSystemFileThenUs) {
  testing::TempDir dir;
  const std::string fr_file = dir.write("fr", "XKBLAYOUT=\"fr\"\n");
  const std::string unknown_file = dir.write("xx", "XKBLAYOUT=\"xx\"\n");
  struct Case {
    std::string layout_option;
    std::string settings_path;
    std::string description;
    TypingWay way_of_e_acute;
  };
  const Case cases[] = {
      {"de", fr_file, "de (from --layout)", TypingWay::KeySequence},
      {"", fr_file, "fr (from " + fr_file + ")", TypingWay::Keys},
      {"", dir.file("absent"), "us (" + dir.file("absent") + " names none; the default)",
       TypingWay::Cannot},
      {"", unknown_file, "us (xx from " + unknown_file + " is not a known XKB layout)",
       TypingWay::Cannot},
  };
  for (const Case& c : cases) {
    SystemInputOptions options;
    options.layout = c.layout_option;
    options.keyboard_settings_path = c.settings_path;
    options.compose_locale = "en_US.UTF-8";
    const auto choice = choose_keyboard_layout(options);
    ASSERT_TRUE(choice) << choice.error().message;
    EXPECT_EQ(choice.value().description, c.description);
    EXPECT_EQ(choice.value().layout.typing_of(U'\u00e9').way, c.way_of_e_acute) << c.description;
  }
  SystemInputOptions unknown;
  unknown.layout = "xx";
  EXPECT_FALSE(choose_keyboard_layout(unknown));
}

// libxkbcommon is loaded only for a layout; where it cannot be (not installed, or a library
// without its functions), --layout fails saying so and the system's file falls back to US.
TEST(LayoutChoice, WithoutTheXkbLibraryLayoutOptionFailsAndTheSystemFileFallsBackToUs) {
  testing::TempDir dir;
  const std::string fr_file = dir.write("fr", "XKBLAYOUT=\"fr\"\n");
  struct Case {
    std::string library;
    std::string loader_says;  // part of dlerror()'s text
  };
  const Case cases[] = {
      {"libxkbcommon-absent.so.0", "libxkbcommon-absent.so.0: cannot open shared object file"},
      {"libm.so.6", "undefined symbol: xkb_context_new"},
  };
  for (const Case& c : cases) {
    const std::string failure = "cannot load " + c.library + " to read keyboard layouts: ";
    SystemInputOptions named;
    named.layout = "de";
    named.compose_locale = "en_US.UTF-8";
    const auto refused = choose_keyboard_layout(named, c.library);
    ASSERT_FALSE(refused) << c.library;
    EXPECT_TRUE(refused.error().message.starts_with(failure)) << refused.error().message;
    EXPECT_NE(refused.error().message.find(c.loader_says), std::string::npos)
        << refused.error().message;

    SystemInputOptions system;
    system.keyboard_settings_path = fr_file;
    system.compose_locale = "en_US.UTF-8";
    const auto fallback = choose_keyboard_layout(system, c.library);
    ASSERT_TRUE(fallback) << fallback.error().message;
    const std::string& description = fallback.value().description;
    EXPECT_TRUE(description.starts_with("us (fr from " + fr_file + " is not available: " + failure))
        << description;
    EXPECT_NE(description.find(c.loader_says), std::string::npos) << description;
    EXPECT_EQ(fallback.value().layout.vk_key_scan, us_keyboard_layout().vk_key_scan);

    // Without a layout named anywhere the library is never asked for.
    SystemInputOptions none;
    none.keyboard_settings_path = dir.file("absent");
    const auto us = choose_keyboard_layout(none, c.library);
    ASSERT_TRUE(us) << us.error().message;
    EXPECT_EQ(us.value().description, "us (" + dir.file("absent") + " names none; the default)");
  }
}

}  // namespace
}  // namespace plectrel
