// The key changes the uinput output sends for the driver's presses and releases: one Linux key
// per virtual key, only real changes, and AltGr in place of the driver's Ctrl+Alt for keys that
// type a character at the AltGr level.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "platform/linux/uinput_key_translator.hpp"

namespace plectrel {
namespace {

constexpr std::uint8_t kCtrl = 0x11, kAlt = 0x12, kShift = 0x10, kRightAlt = 0xA5;
constexpr std::uint8_t kQ = 0x51, kT = 0x54, k1 = 0x31, kUnmapped = 0x07;

struct Step {
  std::uint8_t virtual_key;
  KeyDirection direction;
};
Step down(std::uint8_t vk) {
  return {vk, KeyDirection::Press};
}
Step up(std::uint8_t vk) {
  return {vk, KeyDirection::Release};
}

// A layout whose AltGr level types a character on Q only, like "de" for @.
KeyboardLayout layout_with_altgr_on_q() {
  KeyboardLayout layout;
  layout.altgr_keys = {KEY_Q};
  layout.level3_key = KEY_RIGHTALT;
  return layout;
}

// The changes as text: "+LCTRL +Q -Q" (only the keys these tests use have names).
std::string sent(const KeyboardLayout& layout, const std::vector<Step>& steps) {
  UinputKeyTranslator translator(layout);
  std::string text;
  for (const Step& step : steps) {
    for (const KeyChange& change : translator.translate(step.virtual_key, step.direction)) {
      const char* name = "?";
      switch (change.linux_key) {
        case KEY_LEFTCTRL:
          name = "LCTRL";
          break;
        case KEY_LEFTALT:
          name = "LALT";
          break;
        case KEY_RIGHTALT:
          name = "ALTGR";
          break;
        case KEY_LEFTSHIFT:
          name = "SHIFT";
          break;
        case KEY_Q:
          name = "Q";
          break;
        case KEY_T:
          name = "T";
          break;
        case KEY_1:
          name = "1";
          break;
      }
      if (!text.empty()) text += ' ';
      text += (change.direction == KeyDirection::Press ? "+" : "-") + std::string(name);
    }
  }
  return text;
}

TEST(UinputKeyTranslator, SendsOneLinuxKeyPerVirtualKey) {
  EXPECT_EQ(sent(KeyboardLayout{}, {down(kShift), down(kQ), up(kQ), up(kShift)}),
            "+SHIFT +Q -Q -SHIFT");
  EXPECT_EQ(sent(KeyboardLayout{}, {down(kUnmapped), up(kUnmapped)}), "");
}

TEST(UinputKeyTranslator, SendsOnlyRealChanges) {
  // The Shift fallback around a binding that holds Shift itself: the inner release lets go.
  EXPECT_EQ(sent(KeyboardLayout{},
                 {down(kShift), down(kShift), down(kQ), up(kQ), up(kShift), up(kShift)}),
            "+SHIFT +Q -Q -SHIFT");
  EXPECT_EQ(sent(KeyboardLayout{}, {up(kQ)}), "");
}

TEST(UinputKeyTranslator, ControlAltStaysControlAltWithoutALayoutAltGr) {
  EXPECT_EQ(
      sent(KeyboardLayout{}, {down(kCtrl), down(kAlt), down(kQ), up(kQ), up(kCtrl), up(kAlt)}),
      "+LCTRL +LALT +Q -Q -LCTRL -LALT");
}

TEST(UinputKeyTranslator, ControlAltOverAnAltGrKeyIsSentAsAltGr) {
  const KeyboardLayout layout = layout_with_altgr_on_q();
  // A keymap line's own CONTROL+ALT+"q" (Windows types @ for it on such a layout).
  EXPECT_EQ(sent(layout, {down(kCtrl), down(kAlt), down(kQ), up(kQ), up(kCtrl), up(kAlt)}),
            "+LCTRL +LALT -LALT -LCTRL +ALTGR +Q -Q -ALTGR");
  // Alt released first, Shift around it: the same, Shift untouched.
  EXPECT_EQ(sent(layout, {down(kShift), down(kCtrl), down(kAlt), down(kQ), up(kQ), up(kAlt),
                          up(kCtrl), up(kShift)}),
            "+SHIFT +LCTRL +LALT -LALT -LCTRL +ALTGR +Q -Q -ALTGR -SHIFT");
}

TEST(UinputKeyTranslator, OtherKeysUnderControlAltKeepTheShortcut) {
  const KeyboardLayout layout = layout_with_altgr_on_q();
  EXPECT_EQ(sent(layout, {down(kCtrl), down(kAlt), down(kT), up(kT), up(kCtrl), up(kAlt)}),
            "+LCTRL +LALT +T -T -LCTRL -LALT");
  // The Ctrl+Alt fallback over a binding of two keys: AltGr for Q, Ctrl+Alt again for 1.
  EXPECT_EQ(sent(layout, {down(kCtrl), down(kAlt), down(kQ), up(kQ), down(k1), up(k1), up(kCtrl),
                          up(kAlt)}),
            "+LCTRL +LALT -LALT -LCTRL +ALTGR +Q -Q -ALTGR +LCTRL +LALT +1 -1 -LCTRL -LALT");
}

TEST(UinputKeyTranslator, ControlOrAltAloneNeverBecomesAltGr) {
  const KeyboardLayout layout = layout_with_altgr_on_q();
  EXPECT_EQ(sent(layout, {down(kCtrl), down(kQ), up(kQ), up(kCtrl)}), "+LCTRL +Q -Q -LCTRL");
  EXPECT_EQ(sent(layout, {down(kAlt), down(kQ), up(kQ), up(kAlt)}), "+LALT +Q -Q -LALT");
}

TEST(UinputKeyTranslator, AltGrHeldByTheDriverIsLeftToIt) {
  const KeyboardLayout layout = layout_with_altgr_on_q();
  EXPECT_EQ(sent(layout, {down(kRightAlt), down(kCtrl), down(kAlt), down(kQ), up(kQ), up(kCtrl),
                          up(kAlt), up(kRightAlt)}),
            "+ALTGR +LCTRL +LALT -LALT -LCTRL +Q -Q -ALTGR");
}

// AltGr held around a key of a text item is the layout's own level-3 key, sent as it comes:
// nothing to undo, and only real changes, as for every key.
TEST(UinputKeyTranslator, AltGrIsTheLayoutsLevel3Key) {
  KeyboardLayout layout = layout_with_altgr_on_q();
  UinputKeyTranslator translator(layout);
  using Changes = std::vector<KeyChange>;
  const auto changes = [](const KeyChanges& sent) { return Changes(sent.begin(), sent.end()); };
  EXPECT_EQ(changes(translator.translate_altgr(KeyDirection::Press)),
            (Changes{{KEY_RIGHTALT, KeyDirection::Press}}));
  EXPECT_EQ(changes(translator.translate_altgr(KeyDirection::Press)), Changes{});
  EXPECT_EQ(changes(translator.translate(kQ, KeyDirection::Press)),
            (Changes{{KEY_Q, KeyDirection::Press}}));
  EXPECT_EQ(changes(translator.translate(kQ, KeyDirection::Release)),
            (Changes{{KEY_Q, KeyDirection::Release}}));
  EXPECT_EQ(changes(translator.translate_altgr(KeyDirection::Release)),
            (Changes{{KEY_RIGHTALT, KeyDirection::Release}}));

  layout.level3_key = KEY_CAPSLOCK;  // "lv3:caps_switch"
  UinputKeyTranslator caps(layout);
  EXPECT_EQ(changes(caps.translate_altgr(KeyDirection::Press)),
            (Changes{{KEY_CAPSLOCK, KeyDirection::Press}}));

  UinputKeyTranslator none(KeyboardLayout{});
  EXPECT_EQ(changes(none.translate_altgr(KeyDirection::Press)), Changes{});
}

}  // namespace
}  // namespace plectrel
