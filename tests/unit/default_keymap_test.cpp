// The default keymap: it loads without a rejected line, and with it every printable ASCII
// character can be typed, the frequent letters on single buttons, capitals through the SHIFT
// fallback, the editing and function keys, the NUM latch and the common shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "keymap/keymap_loader.hpp"
#include "layout/us_layout.hpp"
#include "layout/windows_text_typing.hpp"
#include "output/key_output.hpp"
#include "support/driver.hpp"
#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

// Checks the default keymap from two sides: by running the driver on the file and reading its
// output, and by loading it into the fixture's chord table. The fixture emits a chord through the
// key output into TypingInput, which turns the key events back into text, so expectations compare
// what a user would see. Tests look a chord up by what it types, then add thumb bits to its code
// and emit it again. The recorder's text is cleared before each emission, while its modifier flags
// carry over, so a chord must release what it presses.
std::string default_keymap_path_in_tree() {
  return std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini";
}

// The US layout turning synthesized key events into what the user gets: characters, and keys
// that type none (or are pressed with Ctrl or Alt) as "<Ctrl+43>" with the virtual key in hex.
class TypingInput final : public InputServices {
 public:
  std::string typed;
  bool shift = false, control = false, alt = false;

  void send_key(std::uint8_t vk, std::uint8_t, KeyDirection direction) override {
    const bool down = direction == KeyDirection::Press;
    if (vk == win32::VK_SHIFT) shift = down;
    if (vk == win32::VK_CONTROL) control = down;
    if (vk == win32::VK_MENU) alt = down;
    // Text is recorded on the press alone, so a press and release pair counts once. Modifier keys
    // change the flags and leave no text of their own.
    if (!down || vk == win32::VK_SHIFT || vk == win32::VK_CONTROL || vk == win32::VK_MENU) return;
    if (!control && !alt) {
      for (char c = ' '; c <= '~'; ++c) {
        // Bit 0x100 in a key scan result means Shift: 0x41 alone matches 'a', and with Shift held
        // 0x141 matches 'A'.
        if (us_vk_key_scan(c) == (vk | (shift ? 0x100 : 0))) {
          typed += c;
          return;
        }
      }
    }
    // The longest form, "<Ctrl+Alt+Shift+2e>", takes 19 characters and the terminator, so it fits.
    char key[32];
    std::snprintf(key, sizeof key, "<%s%s%s%02x>", control ? "Ctrl+" : "", alt ? "Alt+" : "",
                  shift ? "Shift+" : "", vk);
    typed += key;
  }
  void send_altgr(std::uint8_t, KeyDirection) override {}
  // Output sent this way is dropped, so a character that needed it would count as untyped here.
  void send_unicode(char32_t, KeyDirection) override {}
  void send_pointer_motion(std::int32_t, std::int32_t) override {}
  void send_mouse_button(MouseButton, KeyDirection) override {}
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t) override {
    return us_scan_code(code);
  }
  std::int16_t VkKeyScanA(char c) override { return us_vk_key_scan(c); }
  CharacterTyping type_text_unit(const TextUnit& unit) override {
    return windows_text_unit_typing(unit, *this);
  }
  std::int16_t GetKeyState(std::int32_t) override { return 0; }
};

// Counts the fingers that press a button and ignores thumb bits. Code 0x011, with the left button
// under the first and third fingers, gives 2.
int finger_count(ChordCode code) {
  int count = 0;
  for (int finger = 0; finger < 4; ++finger)
    count += finger_button(code, finger) != FingerButton::None;
  return count;
}

class DefaultKeymap : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion here keeps the test body from running on a keymap that was not read whole.
    ASSERT_TRUE(load_keymap(default_keymap_path_in_tree(), keymap_.context).read_whole());
    ASSERT_EQ(keymap_.messages.str(), "");
  }

  // What emitting `code` types, through the real key output with its NUM latch and fallback;
  // with the latch off, unless `keys` is given.
  std::string typed_by(ChordCode code) {
    // A fresh state for each call keeps a latch chord met during a scan from changing how the
    // following codes are typed.
    KeyOutputState latch_off;
    return typed_by(code, latch_off);
  }

  std::string typed_by(ChordCode code, KeyOutputState& keys) {
    typing_.typed.clear();
    emit_chord(code, keys, {&keymap_.table, keymap_.modifiers, &typing_, nullptr});
    // The flags are not reset between calls, so a modifier left down would also distort the chords
    // emitted next.
    EXPECT_FALSE(typing_.shift || typing_.control || typing_.alt)
        << "a modifier stays held after chord 0x" << std::hex << code;
    return typing_.typed;
  }

  // The chords that type exactly `wanted`, with the latch off.
  std::vector<ChordCode> chords_typing(const std::string& wanted) {
    std::vector<ChordCode> chords;
    for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
      // The whole text must match: a chord typing "the" is no answer for "t".
      if (typed_by(code) == wanted) chords.push_back(code);
    }
    return chords;
  }

  // Returns the lowest matching code. A miss fails the test without stopping it, and kNoChord
  // stands in for the result.
  ChordCode single_chord_typing(const std::string& wanted) {
    const auto chords = chords_typing(wanted);
    EXPECT_FALSE(chords.empty()) << "nothing types " << wanted;
    return chords.empty() ? kNoChord : chords.front();
  }

  testing::KeymapHarness keymap_;
  TypingInput typing_;
};

TEST(DefaultKeymapFile, PassesTheCheckWithNoLineRejected) {
  const auto result =
      testing::run_driver({"--output", "trace", "-f", default_keymap_path_in_tree(), "--check"});
  EXPECT_EQ(result.status, 0) << result.out;
  // The comma before the 0 pins the whole number, so "10 lines rejected" would not match.
  EXPECT_NE(result.out.find(" bindings, 0 lines rejected\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Error in config file"), std::string::npos) << result.out;
}

// The example keymap the demo and the README use teaches the default keymap's chords: each of
// its bindings, as --dump writes it, is a binding of the default keymap.
TEST(ExampleKeymapFile, BindsEachChordAsTheDefaultKeymapDoes) {
  const auto dumped = [&](const std::string& keymap) {
    const auto result = testing::run_driver({"-f", keymap, "--dump"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);) {
      // The heading comment states the number of bindings, which may differ between the two
      // keymaps, so comments are left out of the comparison.
      if (!line.empty() && line.front() != '#') lines.push_back(line);
    }
    return lines;
  };
  const auto example = dumped(std::string(PLECTREL_SOURCE_DIR) + "/keymaps/example.ini");
  const auto defaults = dumped(default_keymap_path_in_tree());
  // Without a minimum, an example that loaded empty would pass the loop below.
  EXPECT_GE(example.size(), 50u);
  for (const std::string& line : example) {
    EXPECT_NE(std::find(defaults.begin(), defaults.end(), line), defaults.end()) << line;
  }
}

TEST_F(DefaultKeymap, TypesEveryPrintableAsciiCharacter) {
  std::map<char, ChordCode> typing;
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const std::string typed = typed_by(code);
    // One-character results are kept; key names such as "<0d>" and longer texts are not. The first
    // code found for a character stays.
    if (typed.size() == 1) typing.emplace(typed[0], code);
  }
  std::string missing;
  for (char c = ' '; c <= '~'; ++c) {
    if (typing.count(c) == 0) missing += c;
  }
  EXPECT_EQ(missing, "");
}

TEST_F(DefaultKeymap, PutsTheFrequentLettersOnSingleButtonsAndTheOthersOnTwo) {
  for (char letter : std::string("etaoinshr")) {
    const ChordCode code = single_chord_typing(std::string(1, letter));
    // No thumb may be involved, which finger_count alone would not reveal.
    EXPECT_EQ(code & ~kFingerBits, 0) << letter;
    EXPECT_EQ(finger_count(code), 1) << letter;
  }
  for (char letter : std::string("bcdfgjklmpquvwxyz")) {
    const ChordCode code = single_chord_typing(std::string(1, letter));
    EXPECT_EQ(code & ~kFingerBits, 0) << letter;
    EXPECT_EQ(finger_count(code), 2) << letter;
  }
}

TEST_F(DefaultKeymap, TypesCapitalsThroughTheShiftFallback) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const ChordCode code = single_chord_typing(std::string(1, letter));
    // With no binding stored for the shifted chord, the capital on the next line can come only
    // from the fallback.
    EXPECT_EQ(keymap_.table.lookup(code | kThumbShift), nullptr) << letter;
    EXPECT_EQ(typed_by(code | kThumbShift), std::string(1, static_cast<char>(letter - 32)));
  }
}

TEST_F(DefaultKeymap, HasTheEditingNavigationAndFunctionKeys) {
  const std::pair<const char*, int> kKeys[] = {
      {"Enter", 0x0D}, {"Backspace", 0x08}, {"Tab", 0x09},   {"Escape", 0x1B}, {"Delete", 0x2E},
      {"Left", 0x25},  {"Up", 0x26},        {"Right", 0x27}, {"Down", 0x28},   {"Home", 0x24},
      {"End", 0x23},   {"PgUp", 0x21},      {"PgDn", 0x22},  {"Insert", 0x2D}, {"CapsLock", 0x14}};
  for (const auto& [name, vk] : kKeys) {
    char key[8];
    // Must match the recorder's format, two lowercase hex digits: 0x0D becomes "<0d>".
    std::snprintf(key, sizeof key, "<%02x>", vk);
    EXPECT_FALSE(chords_typing(key).empty()) << name;
  }
  for (int n = 1; n <= 12; ++n) {
    char key[8];
    // F1 is 0x70 and F12 is 0x7B, hence the base 0x6F.
    std::snprintf(key, sizeof key, "<%02x>", 0x6F + n);
    EXPECT_FALSE(chords_typing(key).empty()) << "F" << n;
  }
  // Space is a printable character, so it is recorded as itself and not as "<20>".
  EXPECT_FALSE(chords_typing(" ").empty()) << "Space";
}

TEST_F(DefaultKeymap, HasALatchChordForTheNumLayer) {
  const ChordCode latch = single_chord_typing("<90>");
  const ChordCode e = single_chord_typing("e");
  // This one state runs through the calls below, so their order matters: latch on, type, latch
  // off, type.
  KeyOutputState keys;
  typed_by(latch, keys);
  EXPECT_TRUE(keys.num_latch);
  const std::string latched = typed_by(e, keys);
  EXPECT_EQ(latched, typed_by(e | kThumbNum));  // every chord now typed as its NUM variant
  ASSERT_EQ(latched.size(), 1u);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(latched[0])));
  // While latched, the latch chord still types Num Lock itself, which is what lets it switch the
  // latch off again.
  EXPECT_EQ(typed_by(latch, keys), "<90>");
  EXPECT_FALSE(keys.num_latch);
  EXPECT_EQ(typed_by(e, keys), "e");
}

TEST_F(DefaultKeymap, GivesTheCommonShortcutsThroughTheCtrlAndAltThumbs) {
  const auto chord = [this](const std::string& typed) { return single_chord_typing(typed); };
  // With Control held the recorder skips the character lookup and writes the virtual key, 0x43 for
  // C.
  EXPECT_EQ(typed_by(chord("c") | kThumbCtrl), "<Ctrl+43>");
  EXPECT_EQ(typed_by(chord("v") | kThumbCtrl), "<Ctrl+56>");
  EXPECT_EQ(typed_by(chord("x") | kThumbCtrl), "<Ctrl+58>");
  EXPECT_EQ(typed_by(chord("z") | kThumbCtrl), "<Ctrl+5a>");
  EXPECT_EQ(typed_by(chord("a") | kThumbCtrl), "<Ctrl+41>");
  EXPECT_EQ(typed_by(chord("s") | kThumbCtrl), "<Ctrl+53>");
  EXPECT_EQ(typed_by(chord("<09>") | kThumbAlt), "<Alt+09>");
  // Prefixes appear in the fixed order Ctrl, Alt, Shift, whatever order the keys were pressed in.
  EXPECT_EQ(typed_by(chord("<2e>") | kThumbCtrl | kThumbAlt), "<Ctrl+Alt+2e>");
  EXPECT_EQ(typed_by(chord("<1b>") | kThumbCtrl | kThumbShift), "<Ctrl+Shift+1b>");
  // These two accept any chord with the result, not a particular thumb combination; 0x73 is F4.
  EXPECT_FALSE(chords_typing("<Alt+73>").empty()) << "Alt+F4";
  EXPECT_FALSE(chords_typing("<Ctrl+31>").empty()) << "Ctrl+1";
}

}  // namespace
}  // namespace plectrel
