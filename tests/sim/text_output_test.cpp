// --output text: the text that key events type on the US layout.
#include "output/text_output.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "sim_session.hpp"

namespace plectrel {
namespace {

// A key event as the driver sends it: "+" press, "-" release, then the virtual key.
struct Key {
  char direction;
  std::uint8_t vk;
};

// Starts from a fresh TextOutput on each call, so a CapsLock left on or a modifier left down in
// one case cannot change the next.
std::string typed_text(const std::vector<Key>& keys) {
  std::ostringstream out;
  TextOutput text(out);
  for (const Key& key : keys) {
    // The scan code is passed as 0, so the expected texts rest on the virtual key alone. A
    // direction other than '-' counts as a press.
    text.send_key(key.vk, 0, key.direction == '-' ? KeyDirection::Release : KeyDirection::Press);
  }
  return out.str();
}

// Press and release.
std::vector<Key> tap(std::uint8_t vk) {
  return {{'+', vk}, {'-', vk}};
}

// The modifier goes down before the first key and comes up after the last, so it covers the whole
// sequence: held(kShift, tap('1') + tap(0xBF)) types "!?".
std::vector<Key> held(std::uint8_t modifier, std::vector<Key> keys) {
  keys.insert(keys.begin(), {'+', modifier});
  keys.push_back({'-', modifier});
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* what;
  std::vector<Key> keys;
  std::string text;
};

constexpr std::uint8_t kShift = 0x10, kControl = 0x11, kAlt = 0x12, kCapsLock = 0x14;

// Text comes from presses: a second press without a release types again, as a key held down does,
// and a release alone types nothing. CapsLock changes at its press and stays until the next one.
// It reverses Shift for letters but not for digits, so A and 1 typed with Shift under CapsLock
// give "a!".
TEST(TextOutput, PrintsWhatTheKeysType) {
  const Case cases[] = {
      {"letters and digits", tap('H') + tap('I') + tap(0x20) + tap('4') + tap('2'), "hi 42"},
      {"punctuation", tap(0xBC) + tap(0xBE) + tap(0xBF) + tap(0xDE), ",./'"},
      {"Shift", held(kShift, tap('H')) + tap('I') + held(kShift, tap('1') + tap(0xBF)), "Hi!?"},
      {"right Shift", held(0xA1, tap('A')), "A"},
      {"CapsLock for letters only",
       tap(kCapsLock) + tap('A') + tap('1') + tap(kCapsLock) + tap('A'), "A1a"},
      {"Shift under CapsLock", tap(kCapsLock) + held(kShift, tap('A') + tap('1')), "a!"},
      {"the keypad", tap(0x61) + tap(0x6B) + tap(0x69) + tap(0x6E) + tap(0x6A), "1+9.*"},
      {"a key held down", {{'+', 'A'}, {'+', 'A'}, {'-', 'A'}}, "aa"},
      {"releases alone", {{'-', 'A'}, {'-', kShift}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_text(c.keys), c.text) << c.what;
}

// Erasing is done on the terminal by stepping back, printing a space over the character and
// stepping back again. What one key printed goes as a whole: "<F1>" is four columns wide, so one
// Backspace gives four steps back, four spaces and four steps back. With nothing left on the
// current line Backspace prints nothing, so it never reaches back over a line end.
TEST(TextOutput, EnterBreaksTheLineAndBackspaceErasesOnIt) {
  const Case cases[] = {
      {"Enter", tap('A') + tap(0x0D) + tap('B'), "a\nb"},
      {"Backspace", tap('A') + tap('B') + tap(0x08) + tap('C'), "ab\b \bc"},
      {"at the start of a line", tap('A') + tap(0x0D) + tap(0x08) + tap('B'), "a\nb"},
      {"more than the line holds", tap('A') + tap(0x08) + tap(0x08), "a\b \b"},
      {"a named key", tap(0x70) + tap(0x08), "<F1>\b\b\b\b    \b\b\b\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_text(c.keys), c.text) << c.what;
}

// Control and Alt print nothing by themselves; they show up in the name of the key pressed while
// they are down, Control first. Once they are released, plain typing resumes, as in
// "<CONTROL+C>c".
TEST(TextOutput, OtherKeysShowTheirNames) {
  const Case cases[] = {
      {"Tab", tap(0x09), "<TAB>"},
      {"arrows", tap(0x25) + tap(0x28), "<ARROW_LEFT><ARROW_DOWN>"},
      {"the keypad's Enter", tap(0x6C), "<NUM_ENTER>"},
      {"F24", tap(0x87), "<F24>"},
      {"NumLock", tap(0x90), "<NUM_LOCK>"},
      {"the Windows key", tap(0x5B), "<LWIN>"},
      {"no keymap name", tap(0x29), "<0x29>"},
      {"Control", held(kControl, tap('C')), "<CONTROL+C>"},
      {"Alt", held(kAlt, tap(0x73)), "<ALT+F4>"},
      {"Control and Alt",
       {{'+', kControl}, {'+', kAlt}, {'+', 0x2E}, {'-', 0x2E}, {'-', kControl}, {'-', kAlt}},
       "<CONTROL+ALT+DELETE>"},
      {"Control with a symbol key", held(kControl, tap(0xBC)), "<CONTROL+,>"},
      {"Control with space", held(kControl, tap(0x20)), "<CONTROL+SPACE>"},
      {"after Control", held(kControl, tap('C')) + tap('C'), "<CONTROL+C>c"},
  };
  for (const auto& c : cases) EXPECT_EQ(typed_text(c.keys), c.text) << c.what;
}

TEST(TextOutput, MouseEventsTypeNothing) {
  std::ostringstream out;
  TextOutput text(out);
  text.send_pointer_motion(5, 5);
  text.send_mouse_button(MouseButton::Left, KeyDirection::Press);
  EXPECT_EQ(out.str(), "");
}

TEST(TextOutput, AnswersForTheUsLayout) {
  std::ostringstream out;
  TextOutput text(out);
  // The low byte is the virtual key 0x41 and the high byte 1 says that Shift is needed.
  EXPECT_EQ(text.VkKeyScanA('A'), 0x141);
  EXPECT_EQ(text.MapVirtualKeyA(0x41, win32::MAPVK_VK_TO_VSC), 0x1Eu);
  EXPECT_EQ(text.GetKeyState(win32::VK_NUMLOCK), 0);
}

// The driver with --output text on a stream of the simulator: the text alone on standard output.
using TextOutputDriver = testing::SimSession;

// The repeat step accounts for three exclamation marks: one from its tap, one from the press that
// starts the hold, and one from the single repeat asked for.
TEST_F(TextOutputDriver, PrintsOnlyTheTextOfAStream) {
  const testing::Finished driver = replay(play("type \"Hello\"\nrepeat 0 R00R 1\n"), "text");
  EXPECT_EQ(driver.status, 0) << driver.err;
  EXPECT_EQ(driver.out, "Hello!!!");  // the text alone: it can be piped
}

}  // namespace
}  // namespace plectrel

namespace plectrel {
namespace {

TEST(TextOutput, CharactersWithoutKeysPrintAsUtf8AndEraseWhole) {
  std::ostringstream out;
  TextOutput text(out);
  for (const char32_t c : {U'\u00e9', U'\u20ac', U'\U0001F600'}) {
    text.send_unicode(c, KeyDirection::Press);
    text.send_unicode(c, KeyDirection::Release);
  }
  // Two, three and four bytes, nine in all, with nothing added by the releases. The check after
  // the Backspaces skips these nine to see only what erasing printed.
  EXPECT_EQ(out.str(), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
  // Backspace takes the last character away as one thing printed, over the two columns an
  // emoji takes in a terminal, then one column for the euro sign.
  text.send_key(0x08, 0, KeyDirection::Press);
  // The second press comes without a release between, and must find the euro sign as the last
  // character now that the emoji is gone.
  text.send_key(0x08, 0, KeyDirection::Press);
  EXPECT_EQ(out.str().substr(9), "\b\b  \b\b\b \b");
}

}  // namespace
}  // namespace plectrel
