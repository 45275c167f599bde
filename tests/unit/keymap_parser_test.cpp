// The keymap line grammar: what each valid line stores, how each faulty line is reported, and
// which lines are skipped without a word.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/keymap_harness.hpp"

namespace plectrel {
namespace {

using testing::KeymapHarness;

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct StoredCase {
  std::string line;  // without its line feed: each case runs with and without one
  ChordCode code;
  std::string events;
};

TEST(KeymapParser, StoresTheEventsOfEachValidLine) {
  const std::vector<StoredCase> cases = {
      {"0 L000 = \"a\"", 0x001, "+A -A"},
      {"0 L000 = \"A\"", 0x001, "+SHIFT +A -A -SHIFT"},
      {"0 L000 = \"\x01\"", 0x001, "+CONTROL +A -A -CONTROL"},
      {"0 L000 = \"\x1e\"", 0x001, "+SHIFT +CONTROL +6 -6 -SHIFT -CONTROL"},
      {"SHIFT 0R00 = CONTROL+ALT+DELETE", 0x10C, "+CONTROL +ALT +DELETE -DELETE -CONTROL -ALT"},
      {"0 0L00 = SHIFT+\"ab\"", 0x004, "+SHIFT +A -A +B -B -SHIFT"},
      {"0 L000 = SHIFT+ENTER+ALT+TAB", 0x001, "+SHIFT +ENTER +ALT +TAB -TAB -SHIFT -ENTER -ALT"},
      {"0 L000 = SHIFT+\"\"", 0x001, "+SHIFT -SHIFT"},
      {"0 L000 = SHIFT+\"a\"+\"b\"", 0x001, "+SHIFT +A -A -SHIFT +B -B"},
      {"0 L000 = SHIFT+65+66", 0x001, "+SHIFT +A -A -SHIFT +B -B"},
      {"0 0L00 = SHIFT+", 0x004, "+SHIFT"},
      {"0 0L00 =", 0x004, ""},
      {"0 0L00 =  \t ", 0x004, ""},
      {"shift 0l00 = enter", 0x104, "+ENTER -ENTER"},
      // An escaped quote stays inside the quoted part, so the b keeps its case.
      {"0 L000 = \"a\\\"b\"", 0x001, "+A -A +SHIFT +0xde -0xde -SHIFT +B -B"},
      // UTF-8: each character no key of the layout types goes out as a Unicode event.
      {"0 L000 = \"\xc3\xa9t\xc3\xa9\"", 0x001, "+U+00E9 -U+00E9 +T -T +U+00E9 -U+00E9"},
      {"0 L000 = \"\xe2\x82\xac\xce\xa9\"", 0x001, "+U+20AC -U+20AC +U+03A9 -U+03A9"},
      {"0 L000 = SHIFT+\"\xf0\x9f\x98\x80\"", 0x001, "+SHIFT +U+1F600 -U+1F600 -SHIFT"},
      // Upper-casing outside the quotes leaves UTF-8 inside them alone.
      {"0 L000 = \"\xc3\xa9\", enter", 0x001, "+U+00E9 -U+00E9 +ENTER -ENTER"},
      {"0 L000 = \"\\\\\"", 0x001, "+0xdc -0xdc"},
      {"0 L000 = \"#\"", 0x001, "+SHIFT +3 -3 -SHIFT"},
      {"CTRL+ALT+NUM+FUNC+SHIFT RRRR = ENTER", 0x1FFF, "+ENTER -ENTER"},
      {"0+0 M000 = ENTER", 0x002, "+ENTER -ENTER"},
      {"NUM+CTRL M0L0 = \"x\", 13, ENTER", 0xA12, "+X -X +ENTER -ENTER +ENTER -ENTER"},
      {"0 L000 = 65+66", 0x001, "+A -A +B -B"},
      {"0 L000 = 065, 255", 0x001, "+A -A +0xff -0xff"},
      {"0 L000 = 65+", 0x001, "+A -A"},
      {"0 L000 = SHIFT+ ENTER", 0x001, "+SHIFT +ENTER -ENTER -SHIFT"},
      {"0 L000 = 65 , 66", 0x001, "+A -A +B -B"},
      {"0 L000 = \"a\" , \"b\"", 0x001, "+A -A +B -B"},
      {"0 L000 = ENTER,", 0x001, "+ENTER -ENTER"},
      {"0 L000 = ENTER ESCAPE", 0x001, "+ENTER -ENTER +ESCAPE -ESCAPE"},
      {"0 L000 = NUM_ENTER, BREAK, F10, F1", 0x001,
       "+NUM_ENTER -NUM_ENTER +BREAK -BREAK +F10 -F10 +F1 -F1"},
      {"0 L000 = R_SHIFT+R_CONTROL+R_ALT", 0x001,
       "+R_SHIFT +R_CONTROL +R_ALT -R_ALT -R_SHIFT -R_CONTROL"},
      {"\t0\tL000\t=\t\"a\"\t,\tTAB\t", 0x001, "+A -A +TAB -TAB"},
  };
  for (const auto& c : cases) {
    for (const char* line_end : {"\n", ""}) {
      SCOPED_TRACE(c.line + line_end);
      KeymapHarness keymap;
      EXPECT_EQ(keymap.parse(c.line + line_end), c.code);
      EXPECT_EQ(keymap.stored(c.code), c.events);
      EXPECT_EQ(keymap.table.bound_count(), 1);
      EXPECT_EQ(keymap.messages.str(), "");
      EXPECT_EQ(keymap.context.rejected_lines, 0);
    }
  }
}

struct RejectedCase {
  std::string line;
  std::string message;  // for line number 7
};

std::string error_on_line_7(const std::string& text) {
  return "Error in config file, line 7: " + text + "\n";
}

TEST(KeymapParser, ReportsEachFaultyLineOnceAndStoresNothing) {
  const std::string long_name = repeated("NAME_", 30);
  const std::vector<RejectedCase> cases = {
      {"shft 0l00 = enter", error_on_line_7("SHFT not a valid thumb button keyword")},
      {"x ", error_on_line_7("X not a valid thumb button keyword")},
      {"+SHIFT 0L00 = ENTER", error_on_line_7(" not a valid thumb button keyword")},
      {"SHIFT++NUM 0L00 = ENTER", error_on_line_7(" not a valid thumb button keyword")},
      {"SHIFT+ 0L00 = ENTER", error_on_line_7(" not a valid thumb button keyword")},
      {"SHIFT+SHIFT 0000 = ENTER", error_on_line_7("SHIFT repeated in thumb field")},
      {"alt+ctrl+alt 0000 = ENTER", error_on_line_7("ALT repeated in thumb field")},
      {"0 LX00 = ENTER", "Error in config file,line 7: Finger field LX00 is invalid\n"},
      {"0 l0x0 = ENTER", "Error in config file,line 7: Finger field L0X0 is invalid\n"},
      {"0 l00 = ENTER", error_on_line_7("Finger field L00 is invalid")},
      {"0 L0000 = ENTER", error_on_line_7("Finger field L0000 is invalid")},
      {"SHIFT", error_on_line_7("Finger field  is invalid")},
      {"SHIFT   ", error_on_line_7("Finger field  is invalid")},
      // A carriage return is shown escaped: raw, it would send the terminal's cursor back.
      {"0 L000\r = ENTER", error_on_line_7("Finger field L000\\x0d is invalid")},
      {"0 L000 =ENTER", error_on_line_7("Equal sign Missing")},
      {"0 L000", error_on_line_7("Equal sign Missing")},
      {"0 L000 == ENTER", error_on_line_7("Equal sign Missing")},
      {"0 L000 = \"a\" \"b\"", error_on_line_7("String argument invalid")},
      {"0 L000 = \"a\"b", error_on_line_7("String argument invalid")},
      {"0 L000 = 65 66", error_on_line_7("Number argument invalid")},
      {"0 L000 = 65x", error_on_line_7("Number argument invalid")},
      {"0 L000 = 256", error_on_line_7("Number argument invalid")},
      {"0 L000 = 4294967361", error_on_line_7("Number argument invalid")},
      {"0 L000 = 99999999999999999999999", error_on_line_7("Number argument invalid")},
      {"0 L000 = SHIFT +ENTER", error_on_line_7(" is an Invalid Keyword")},
      {"0 L000 = ENTER , ESCAPE", error_on_line_7(" is an Invalid Keyword")},
      {"0 L000 = ,ENTER", error_on_line_7(" is an Invalid Keyword")},
      {"0 l000 = entr", error_on_line_7("ENTR is an Invalid Keyword")},
      {"0 L000 = NUM_10", error_on_line_7("NUM_10 is an Invalid Keyword")},
      {"0 L000 = ENTER\r", error_on_line_7("ENTER\\x0d is an Invalid Keyword")},
      {"0 L000 = " + long_name, error_on_line_7(long_name + " is an Invalid Keyword")},
      {"0 L000 = \"ab", error_on_line_7("Missing closing quote")},
      {"0 L000 = \"ab\\\"", error_on_line_7("Missing closing quote")},
      {"0 L000 = \"ab\\", error_on_line_7("Missing closing quote")},
      // Not UTF-8: a Latin-1 byte goes to VkKeyScanA, which has no key for it here.
      {"0 L000 = \"a\xe9\"", error_on_line_7("Character cannot be typed")},
      {"0 L000 = \"\xc0\x80\"", error_on_line_7("Character cannot be typed")},
      {"0 L000 = \"\xed\xa0\x80\"", error_on_line_7("Character cannot be typed")},
      {"0 L000 = \"\xf4\x90\x80\x80\"", error_on_line_7("Character cannot be typed")},
      {"0 L000 = \"" + std::string(1, '\0') + "\"", error_on_line_7("Character cannot be typed")},
      {"0 L000 = \"" + repeated("A", 31) + "\"", error_on_line_7("Too many key events")},
      {"0 L000 = \"" + repeated("\xe2\x82\xac", 61) + "\"", error_on_line_7("Too many key events")},
      {"0 L000 = " + repeated("SHIFT+", 121), error_on_line_7("Too many key events")},
      {"0 L000 = " + repeated("TAB,", 61), error_on_line_7("Too many key events")},
      {"0 L000 = " + repeated("SHIFT+", 60) + "TAB", error_on_line_7("Too many key events")},
  };
  for (const auto& c : cases) {
    for (const char* line_end : {"\n", ""}) {
      SCOPED_TRACE(c.line + line_end);
      KeymapHarness keymap;
      keymap.parse("0 L000 = TAB\n", 1);
      EXPECT_EQ(keymap.parse(c.line + line_end, 7), kNoChord);
      EXPECT_EQ(keymap.messages.str(), c.message);
      EXPECT_EQ(keymap.context.rejected_lines, 1);
      EXPECT_EQ(keymap.table.bound_count(), 1);
      EXPECT_EQ(keymap.stored(0x001), "+TAB -TAB");
    }
  }
}

TEST(KeymapParser, LinesWithoutABindingAreSkippedSilently) {
  const std::vector<std::string> lines = {
      "", "\n", "a", "=", " \n", "\t \t\n", "    ", "# 0 L000 = TAB\n", "  ; shift 0l00 = x\n", "#",
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    KeymapHarness keymap;
    keymap.input.calls.clear();
    EXPECT_EQ(keymap.parse(line), kNoChord);
    EXPECT_EQ(keymap.messages.str(), "");
    EXPECT_EQ(keymap.context.rejected_lines, 0);
    EXPECT_EQ(keymap.table.bound_count(), 0);
    EXPECT_TRUE(keymap.input.calls.empty());
  }
}

TEST(KeymapParser, ALineMayHoldExactlyAsManyEventsAsABindingCan) {
  const std::vector<std::string> lines = {
      "0 L000 = \"" + repeated("A", 30) + "\"",
      "0 L000 = " + repeated("SHIFT+", 120),
      "0 L000 = " + repeated("SHIFT+", 60) + "\"\"",
      "0 L000 = " + repeated("TAB,", 60),
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    KeymapHarness keymap;
    ASSERT_EQ(keymap.parse(line + "\n"), 0x001);
    EXPECT_EQ(keymap.table.lookup(0x001)->events.size(), 120u);
  }
}

TEST(KeymapParser, UpperCasesTheLineInPlaceOutsideQuotes) {
  KeymapHarness keymap;
  std::string line = "shift 0l00 = \"ab\\\"cd\" , enter, num_enter\n";
  parse_keymap_line(line, 1, keymap.context);
  EXPECT_EQ(line, "SHIFT 0L00 = \"ab\\\"cd\" , ENTER, NUM_ENTER\n");
}

TEST(KeymapParser, AsksTheLayoutPerCharacterAndPerCodeItemOnly) {
  KeymapHarness keymap;
  keymap.input.calls.clear();
  keymap.parse("0 L000 = \"aB\", 13, ENTER\n");
  const std::vector<std::string> expected = {
      "VkKeyScanA 0x61",       "MapVirtualKeyA 0x41 0", "VkKeyScanA 0x42",
      "MapVirtualKeyA 0x42 0", "MapVirtualKeyA 0x0d 0",
  };
  EXPECT_EQ(keymap.input.calls, expected);
}

// The US layout's answers, sending nothing: the base of the layouts below, each of which answers
// differently for some characters.
class UsLayoutSendingNothing : public InputServices {
 public:
  void send_key(std::uint8_t, std::uint8_t, KeyDirection) override {}
  void send_altgr(std::uint8_t, KeyDirection) override {}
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

// A layout where a character needs Shift, Control and Alt together (no US character does).
class ThreeModifierLayout final : public UsLayoutSendingNothing {
 public:
  std::int16_t VkKeyScanA(char) override { return 0x0751; }
};

TEST(KeymapParser, WrapsACharacterInEveryModifierItNeedsInOrder) {
  KeymapHarness keymap;
  ThreeModifierLayout layout;
  KeymapContext context{keymap.table, keymap.key_names, keymap.modifiers, layout, keymap.messages};
  std::string line = "0 L000 = \"@\"\n";
  ASSERT_EQ(parse_keymap_line(line, 1, context), 0x001);
  EXPECT_EQ(keymap.stored(0x001), "+SHIFT +CONTROL +ALT +Q -Q -SHIFT -CONTROL -ALT");
}

// The binding keeps what the line said, item by item, beside the events it resolves to: a text
// item is its characters, however many keys each takes; a key name or code is pressed and
// released; a held name is pressed before the next item and released after it.
TEST(KeymapParser, KeepsTheItemsOfTheLineInOrder) {
  const struct {
    const char* line;
    const char* items;
  } kCases[] = {
      {"0 L000 = \"aB\"", "'a' 'B'"},
      {"0 L000 = SHIFT+\"ab\", 65, ENTER+", "+SHIFT 'a' 'b' -SHIFT +A -A +ENTER"},
      {"0 L000 = CONTROL+ALT+DELETE", "+CONTROL +ALT +DELETE -DELETE -CONTROL -ALT"},
      {"0 L000 = SHIFT+\"\"", "+SHIFT -SHIFT"},
      {"0 L000 = \"\\\"\xc3\xa9\xe2\x82\xac\"", "'\"' U+00E9 U+20AC"},
      {"0 L000 =", ""},
  };
  for (const auto& c : kCases) {
    KeymapHarness keymap;
    ASSERT_EQ(keymap.parse(std::string(c.line) + "\n"), 0x001) << c.line << keymap.messages.str();
    EXPECT_EQ(keymap.stored_items(0x001), c.items) << c.line;
  }
}

// A layout with an ANSI code page: 0xE9 has a key (as on a French keyboard), 0x80 and 0xE8 are
// characters of the code page without one, 0x81 is a byte the code page leaves unmapped.
class CodePageLayout final : public UsLayoutSendingNothing {
 public:
  std::int16_t VkKeyScanA(char c) override {
    return c == '\xe9' ? std::int16_t{0x32} : us_vk_key_scan(c);
  }
  std::u16string MultiByteToWideChar(std::string_view bytes) override {
    if (bytes == "\x80") return u"\u20ac";
    if (bytes == "\xe8") return u"\u00e8";
    if (bytes == "\xe9") return u"\u00e9";
    return {};
  }
};

// A lone byte goes to VkKeyScanA first; where no key types it, it is its character in the ANSI
// code page, typed as a Unicode event; a byte the code page does not map stays refused.
TEST(KeymapParser, ALoneByteWithoutAKeyIsItsCodePageCharacter) {
  const struct {
    const char* line;
    const char* events;  // or the message
  } kCases[] = {
      {"0 L000 = \"\xe9\"", "+2 -2"},
      {"0 L000 = \"\x80\xe8\"", "+U+20AC -U+20AC +U+00E8 -U+00E8"},
      {"0 L000 = \"a\x81\"", "Error in config file, line 1: Character cannot be typed\n"},
      {"0 L000 = \"\xc3\xa9\"",  // a UTF-8 character is no byte of the code page
       "+U+00E9 -U+00E9"},
  };
  for (const auto& c : kCases) {
    KeymapHarness keymap;
    CodePageLayout layout;
    KeymapContext context{keymap.table, keymap.key_names, keymap.modifiers, layout,
                          keymap.messages};
    std::string line = std::string(c.line) + "\n";
    if (parse_keymap_line(line, 1, context) == 0x001) {
      EXPECT_EQ(keymap.stored(0x001), c.events) << c.line;
    } else {
      EXPECT_EQ(keymap.messages.str(), c.events) << c.line;
    }
  }
}

TEST(KeymapParser, EachLineStartsAfreshAndALaterLineReplacesItsChord) {
  KeymapHarness keymap;
  EXPECT_EQ(keymap.parse("0 L000 = SHIFT+\n", 1), 0x001);
  EXPECT_EQ(keymap.parse("0 0L00 = ENTER\n", 2), 0x004);
  EXPECT_EQ(keymap.stored(0x004), "+ENTER -ENTER");
  EXPECT_EQ(keymap.parse("0 l000 = tab\n", 3), 0x001);
  EXPECT_EQ(keymap.stored(0x001), "+TAB -TAB");
  EXPECT_EQ(keymap.parse("0 L000 =\n", 4), 0x001);
  ASSERT_NE(keymap.table.lookup(0x001), nullptr);
  EXPECT_TRUE(keymap.table.lookup(0x001)->events.empty());
  EXPECT_EQ(keymap.table.bound_count(), 2);
}

}  // namespace
}  // namespace plectrel
