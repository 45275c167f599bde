// --dump: the chord table written as keymap lines must read back, through the real parser, to
// the same chord table; a binding no line can give must be named in a comment, never written as
// a line that gives something else.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/command_line.hpp"
#include "keymap/keymap_loader.hpp"
#include "layout/us_layout_services.hpp"
#include "platform/linux/input_services.hpp"
#include "platform/linux/xkb_layout.hpp"
#include "report/dump.hpp"
#include "support/case_file.hpp"
#include "support/driver.hpp"
#include "support/keymap_harness.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::KeymapHarness;

void parse_lines(const std::string& text, KeymapHarness& keymap) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) keymap.parse(line + "\n", number);
}

std::string dump_of(KeymapHarness& keymap) {
  std::ostringstream out;
  dump_chord_table(keymap.table, {keymap.key_names, keymap.modifiers, keymap.input}, out);
  return out.str();
}

// Every slot of both tables alike: both empty, or both holding equal bindings, the same items
// resolved to the same events.
void expect_same_tables(const ChordTable& expected, const ChordTable& actual,
                        const std::string& what = {}) {
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* a = expected.lookup(code);
    const Binding* b = actual.lookup(code);
    EXPECT_EQ(a == nullptr, b == nullptr) << what << " chord 0x" << std::hex << code;
    if (a == nullptr || b == nullptr) continue;
    EXPECT_EQ(a->events, b->events) << what << " chord 0x" << std::hex << code;
    EXPECT_TRUE(a->items == b->items) << what << " chord 0x" << std::hex << code;
  }
}
void expect_same_tables(const KeymapHarness& expected, const KeymapHarness& actual) {
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    EXPECT_EQ(expected.stored(code), actual.stored(code)) << "chord 0x" << std::hex << code;
  }
  expect_same_tables(expected.table, actual.table);
}

int lines_starting_with(const std::string& text, char first) {
  std::istringstream lines(text);
  int count = 0;
  for (std::string line; std::getline(lines, line);) count += !line.empty() && line[0] == first;
  return count;
}

// Lines that make every kind of binding the parser builds: text with escapes and blanks, code
// items, key names, held modifiers released after the next item, modifiers left held at the end,
// empty text items, empty bindings, characters typed with Shift or Control, and the same events
// written in different ways.
constexpr const char* kTrickyKeymap = R"(0 L000 = "a"
0 M000 = "A"
SHIFT 0R00 = CONTROL+ALT+DELETE
0 0L00 = SHIFT+"ab"
0 0M00 = SHIFT+ENTER+ALT+TAB
0 0R00 = SHIFT+""
NUM L000 = SHIFT+"a"+"b"
NUM M000 = SHIFT+
NUM R000 =
NUM 0L00 = CONTROL+ALT+
FUNC L000 = "a\"b\\c"
FUNC M000 = 65+66
FUNC R000 = "x", 13, ENTER
CTRL L000 = CONTROL+"c"
CTRL M000 = CONTROL+SHIFT+"A"
CTRL R000 = ALT+
ALT L000 = "Hi! #1 \"q\" {x} <z> ~ %"
ALT 0L00 = "[y] `;-)` & @ ^ | _ ="
ALT M000 = 0, 255, 16, 17, 18
ALT R000 = R_ALT+"q", R_SHIFT+R_CONTROL+
SHIFT L000 = NUM_ENTER, ENTER, NUM_LOCK, F24, BREAK, R_ALT
SHIFT M000 = SHIFT+SHIFT+"A"
SHIFT R000 = CONTROL+"", "z"
0 LL00 = "  leading and trailing  "
0 MM00 = "\\"
0 RR00 = 16, SHIFT, SHIFT+
0 LM00 = "the quick brown fox"+ENTER
0 ML00 = 91, 93, 160, 162
CTRL+ALT+NUM+FUNC+SHIFT RRRR = SHIFT+CONTROL+ALT+"x"
0 0LL0 = ";", "#"
0 00LL = "café €5 😀", SHIFT+"Ω"
)";

TEST(Dump, ReadBackGivesTheSameChordTableForEveryKindOfItem) {
  KeymapHarness original;
  parse_lines(kTrickyKeymap, original);
  // A Control character in a text item (Ctrl+A on the US layout) is a binding too, written back
  // as the character it was read as.
  std::string control_a = "0 RL00 = \"\x01\"\n";
  original.parse(control_a);
  ASSERT_EQ(original.messages.str(), "");
  ASSERT_EQ(original.table.bound_count(), 32);

  const std::string dump = dump_of(original);
  EXPECT_EQ(lines_starting_with(dump, '#'), 1) << dump;  // only the heading
  KeymapHarness read_back;
  parse_lines(dump, read_back);
  EXPECT_EQ(read_back.messages.str(), "") << dump;
  expect_same_tables(original, read_back);
  EXPECT_EQ(dump_of(read_back), dump);
}

TEST(Dump, WritesTheKeymapNotation) {
  KeymapHarness keymap;
  parse_lines("SHIFT 0R00 = CONTROL+ALT+DELETE\nNUM+FUNC 0000 =\n0 L000 = \"a\", SHIFT+\n", keymap);
  EXPECT_EQ(dump_of(keymap),
            "# Chord table as loaded: 3 bindings\n"
            "0 L000 = \"a\", SHIFT+\n"
            "SHIFT 0R00 = CONTROL+ALT+DELETE\n"
            "NUM+FUNC 0000 =\n");
}

// Characters without a key of the layout are written back as the UTF-8 they were read from.
TEST(Dump, WritesUnicodeCharactersAsUtf8Text) {
  KeymapHarness keymap;
  parse_lines(
      "0 L000 = \"\xc3\xa9"
      "a\xf0\x9f\x98\x80\"\n",
      keymap);
  EXPECT_EQ(dump_of(keymap),
            "# Chord table as loaded: 1 binding\n"
            "0 L000 = \"\xc3\xa9"
            "a\xf0\x9f\x98\x80\"\n");
}

TEST(Dump, NamesABindingNoLineCanGiveInACommentInsteadOfWritingIt) {
  KeymapHarness keymap;
  const auto shift_scan = static_cast<std::int32_t>(keymap.modifiers.shift);
  const struct {
    ChordCode code;
    Binding binding;
  } kUnwritable[] = {
      {0x001, Binding{{key_release(0x10, shift_scan)}}},  // a lone release
      {0x002, Binding{{key_press(0x41, 0x1e)}}},          // a press of a key without a name
      {0x003, Binding{{key_press(0x41, 0x55), key_release(0x41, 0x55)}}},  // a foreign scan code
      {0x004, Binding{{key_press(0x10, shift_scan), key_press(0x41, 0x1e),
                       key_release(0x41, 0x1e)}}},  // a held Shift never released after an item
  };
  for (const auto& c : kUnwritable) keymap.table.store(c.code, c.binding);
  keymap.parse("0 00L0 = \"s\"\n");

  const std::string dump = dump_of(keymap);
  EXPECT_EQ(lines_starting_with(dump, '#'), 5) << dump;
  EXPECT_NE(dump.find("# 0 L000: no keymap line gives exactly these events: key up 0x10 0x2a\n"),
            std::string::npos)
      << dump;
  KeymapHarness read_back;
  parse_lines(dump, read_back);
  for (const auto& c : kUnwritable) EXPECT_EQ(read_back.table.lookup(c.code), nullptr);
  EXPECT_EQ(read_back.stored(0x10), "+S -S");
}

TEST(Dump, ReadBackGivesTheSameChordTableForTheDefaultKeymap) {
  KeymapHarness original;
  ASSERT_TRUE(
      load_keymap(std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini", original.context)
          .read_whole());
  const std::string dump = dump_of(original);
  EXPECT_EQ(lines_starting_with(dump, '#'), 1);
  KeymapHarness read_back;
  parse_lines(dump, read_back);
  expect_same_tables(original, read_back);
}

// A keymap loaded against one layout, as the driver loads it.
struct LoadedKeymap {
  explicit LoadedKeymap(LayoutQueries& layout)
      : modifiers(obtain_modifier_scan_codes(layout)),
        key_names(layout),
        context{table, key_names, modifiers, layout, messages} {}

  void parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      line += "\n";
      parse_keymap_line(line, number, context);
    }
  }
  std::string dump() {
    std::ostringstream out;
    dump_chord_table(table, {key_names, modifiers, context.layout}, out);
    return out.str();
  }

  ModifierScanCodes modifiers;
  KeyNameTable key_names;
  ChordTable table;
  std::ostringstream messages;
  KeymapContext context;
};

// Dumping a keymap and reading the dump back with the same layout gives every binding again,
// items and events; only the heading is a comment, and the dump of the dump is the dump.
void expect_dump_reads_back(const std::string& keymap, LayoutQueries& layout,
                            const std::string& what) {
  LoadedKeymap original(layout);
  original.parse(keymap);
  const std::string dump = original.dump();
  EXPECT_EQ(lines_starting_with(dump, '#'), 1) << what << "\n" << dump;
  LoadedKeymap read_back(layout);
  read_back.parse(dump);
  EXPECT_EQ(read_back.messages.str(), "") << what << "\n" << dump;
  EXPECT_EQ(read_back.table.bound_count(), original.table.bound_count()) << what;
  expect_same_tables(original.table, read_back.table, what);
  EXPECT_EQ(read_back.dump(), dump) << what;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Dump, ReadsBackTheShippedKeymapsAndTheGoldenOnes) {
  UsLayoutOnly us;
  const std::string source = PLECTREL_SOURCE_DIR;
  for (const char* keymap :
       {"/keymaps/plec_defaults.ini", "/keymaps/example.ini", "/tests/data/format_examples.ini"}) {
    expect_dump_reads_back(file_text(source + keymap), us, keymap);
  }
  for (const auto& path : testing::case_files_in(source + "/tests/golden")) {
    expect_dump_reads_back(testing::read_case_file(path).keymap, us, path.filename().string());
  }
}

KeyboardLayout xkb_layout(const std::string& name) {
  auto layout = xkb_keyboard_layout(name);
  EXPECT_TRUE(layout) << name << ": " << layout.error().message;
  return layout ? layout.value() : us_keyboard_layout();
}

// Lines whose items are easily written wrong: held modifiers, code items that are also named
// keys, quotes and backslashes, characters beyond ASCII typed with the keys, dead keys or the
// Unicode entry of the layout, lone bytes (also two that together would spell a UTF-8
// character), empty text and empty bindings.
TEST(Dump, ReadsBackTrickyLinesOnEveryLayout) {
  const struct {
    const char* layout;
    UnicodeInput unicode_input;
    const char* keymap;
  } kCases[] = {
      {"de", UnicodeInput::None,
       "0 L000 = \"zy@#\"\n"
       "0 M000 = CONTROL+ALT+\"q\", \"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xe2\x82\xac\"\n"
       "0 R000 = SHIFT+\"\xc3\xa4\"+\"\\\"\\\\\"\n"
       "0 0L00 = \"\xe9\", 65, 16, SHIFT+\n"
       "0 0M00 = \"\xc3\xa9\xc3\xa8\", R_ALT+\"e\", CONTROL+SHIFT+\"\"\n"
       "0 0R00 =\n"},
      {"fr", UnicodeInput::None,
       // Split after the last escape: an "a" right behind it would be read as one more hex digit.
       "0 L000 = \"\xc3\xa9\xe2\x82\xac\xc3\xa7\xc3\xa0\xc3\xb9"
       "aqzw1@#\"\n"
       "0 M000 = ALT+\"\xc3\xa9\", 220, ENTER+\n"
       "0 R000 = \"\xe0\", \"a\\\"b\"\n"},
      {"us", UnicodeInput::CtrlShiftU,
       "0 L000 = \"\xc3\", \"\xa9\"\n"
       "0 M000 = \"\xc3\xa9\xf0\x9f\x98\x80\", \"\xff\"\n"
       "0 R000 = SHIFT+\"\xe2\x82\xac\", \"\"\n"},
  };
  for (const auto& c : kCases) {
    LinuxInputServices layout(xkb_layout(c.layout), nullptr, c.unicode_input);
    LoadedKeymap parsed(layout);
    parsed.parse(c.keymap);
    ASSERT_EQ(parsed.messages.str(), "") << c.layout;  // every line is a binding
    expect_dump_reads_back(c.keymap, layout, c.layout);
  }
}

// Two lone bytes of separate items are written as separate items: together they would read as
// one UTF-8 character.
TEST(Dump, KeepsLoneBytesOfSeparateItemsApart) {
  LinuxInputServices layout(us_keyboard_layout(), nullptr, UnicodeInput::CtrlShiftU);
  LoadedKeymap keymap(layout);
  keymap.parse("0 L000 = \"\xc3\", \"\xa9\"\n0 M000 = \"\xc3\xa9\"\n");
  EXPECT_EQ(keymap.dump(),
            "# Chord table as loaded: 2 bindings\n"
            "0 L000 = \"\xc3\", \"\xa9\"\n"
            "0 M000 = \"\xc3\xa9\"\n");
}

TEST(DumpOption, GoesWithNoOtherLoadOnlyModeAndLosesToHelpAndVersionWhereverItStands) {
  const struct {
    std::vector<std::string> args;
    RunMode mode;
    bool refused;
  } kCases[] = {
      {{"--dump"}, RunMode::Dump, false},
      {{"--check", "--dump"}, RunMode::Dump, true},
      {{"--dump", "--check"}, RunMode::Check, true},
      {{"--dump", "--help"}, RunMode::Help, false},
      {{"--help", "--dump"}, RunMode::Help, false},
      {{"--version", "--dump"}, RunMode::Version, false},
      {{"--DUMP"}, RunMode::Drive, true},  // only the exact spelling
      {{"-dump"}, RunMode::Drive, false},  // a single-dash word: skipped with a warning
  };
  for (const auto& c : kCases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_EQ(line.mode, c.mode) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.problems.empty(), !c.refused) << ::testing::PrintToString(c.args);
  }
  EXPECT_TRUE(parse_command_line({"--dump"}).loads_only());
}

TEST(Dump, TheProgramPrintsOnlyTheDumpOnStandardOutput) {
  testing::TempDir dir;
  const std::string first = dir.write("first.ini", "0 L000 = \"a\"\n0 0L00 = ENTER\n");
  const std::string second = dir.write("second.ini", "0 L000 = \"b\"\nbad line\n");
  const auto result =
      testing::run_driver({"--output", "trace", "-f", first, "-f", second, "--dump"});
  EXPECT_EQ(result.out,
            "# Chord table as loaded: 2 bindings\n"
            "0 L000 = \"b\"\n"
            "0 0L00 = ENTER\n");
  EXPECT_EQ(result.err.find("Vennacor Plectrel NT driver"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.rfind("plectrel " PLECTREL_VERSION "\n", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("Error in config file, line 2: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("2 bindings, 1 line rejected\n"), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 1);  // as --check: a line was rejected
}

}  // namespace
}  // namespace plectrel
