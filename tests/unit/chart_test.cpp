// The chord chart: what a chord is shown to type, how labels are fitted into their cells, and
// the SVG document itself: well-formed, every bound chord in it once with its notation and its
// label, grouped by layer and sorted by buttons, and every cell on its A4 page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/command_line.hpp"
#include "chart/chart_model.hpp"
#include "chart/chart_svg.hpp"
#include "chart/text_fit.hpp"
#include "keymap/chord_notation.hpp"
#include "keymap/keymap_loader.hpp"
#include "layout/us_layout.hpp"
#include "platform/linux/input_services.hpp"
#include "platform/linux/xkb_layout.hpp"
#include "support/driver.hpp"
#include "support/keymap_harness.hpp"
#include "support/mini_xml.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::KeymapHarness;

// Builds chord tables, mostly by parsing keymap lines, turns them into a chart model and then into
// SVG, and checks the result at each stage. The label tests stop at the model, while the document
// tests go on through chart_of, which writes the SVG to a string and parses it back into an
// element tree for the small query helpers. The fixture's tests work on one keymap harness, new
// for each test, whose table has to be filled before chart_of takes its picture of it. The closing
// tests cover the command-line option, first in the parser alone and then by running the driver on
// files in a temporary folder.
std::string default_keymap_path_in_tree() {
  return std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini";
}

// The items go straight after the "=", so callers begin them with a space, and an empty string
// gives a chord bound to nothing. Chord 0 L000 has code 1, the value parse must return. As the
// only binding it is entry 0 of section 0 of layer 0. EXPECT does not leave the function, so after
// a failed parse it is at() that stops the lookup, by throwing.
ChordLabel label_of_line(const std::string& items) {
  KeymapHarness keymap;
  const ChordCode code = keymap.parse("0 L000 =" + items + "\n");
  EXPECT_EQ(code, 1) << keymap.messages.str();
  const ChartModel model = make_chart_model(keymap.table);
  return model.layers.at(0).sections.at(0).entries.at(0).label;
}

// The rows fix where one form gives way to another. A shortcut names the keys pressed, so
// CONTROL+"C" gains a Shift and CONTROL+"+" becomes Shift and = on the US layout. A space alone is
// "Space" but a trailing one is drawn as U+2423. SHIFT+"" is a tap, while SHIFT+ with nothing
// after it leaves the key down and reads "hold Shift". Once text is mixed with named keys it is
// put in quotes.
TEST(ChordLabel, ShowsTextAsTextKeysByNameAndHeldKeysAsShortcuts) {
  const struct {
    const char* items;
    const char* shown;
    LabelStyle style;
  } kCases[] = {
      {" \"e\"", "e", LabelStyle::Text},
      {" \"E\"", "E", LabelStyle::Text},
      {" \"the\"", "the", LabelStyle::Text},
      {" \". \"", ".\u2423", LabelStyle::Text},
      {" \" \"", "Space", LabelStyle::Keys},
      {" 65", "a", LabelStyle::Text},  // a code item is read as the character it types
      {" 65+66, \"c\"", "abc", LabelStyle::Text},
      {" SHIFT+\"b1\"", "B!", LabelStyle::Text},  // Shift alone held: the characters it makes
      {" SHIFT+65", "A", LabelStyle::Text},
      {" ENTER", "Enter", LabelStyle::Keys},
      {" F12", "F12", LabelStyle::Keys},
      {" ARROW_LEFT", "\u2190", LabelStyle::Keys},
      {" CONTROL+\"c\"", "Ctrl+C", LabelStyle::Keys},
      {" CONTROL+\"C\"", "Ctrl+Shift+C", LabelStyle::Keys},
      {" CONTROL+\"+\"", "Ctrl+Shift+=", LabelStyle::Keys},
      {" CONTROL+ALT+DELETE", "Ctrl+Alt+Delete", LabelStyle::Keys},
      {" ALT+F4", "Alt+F4", LabelStyle::Keys},
      {" SHIFT+ARROW_UP", "Shift+\u2191", LabelStyle::Keys},
      {" SHIFT+\"\"", "Shift", LabelStyle::Keys},
      {" SHIFT+", "hold Shift", LabelStyle::Keys},
      {" \"x\", 13, ENTER", "\"x\", Enter, Enter", LabelStyle::Keys},
      {" NUM_LOCK", "NumLock (latch)", LabelStyle::Keys},
      {" 91", "Win", LabelStyle::Keys},
      {" 255", "key 255", LabelStyle::Keys},
      {"", "nothing", LabelStyle::Keys},
  };
  for (const auto& c : kCases) {
    const ChordLabel label = label_of_line(c.items);
    EXPECT_EQ(label.text, c.shown) << c.items;
    EXPECT_EQ(label.style, c.style) << c.items;
  }
}

// The characters a text item names, whatever keys the layout types them with: on a French
// layout "a" is the US key Q and "é" the key 2, and the chart still shows "azé".
TEST(ChordLabel, ShowsTheCharactersOfTheLineOnAnyLayout) {
  auto french = xkb_keyboard_layout("fr");
  ASSERT_TRUE(french) << french.error().message;
  LinuxInputServices layout(french.value(), nullptr);
  // Modifiers and key names are taken from the French layout too, so the context is put together
  // by hand here instead of using KeymapHarness.
  const ModifierScanCodes modifiers = obtain_modifier_scan_codes(layout);
  const KeyNameTable key_names(layout);
  const struct {
    const char* line;
    const char* shown;
    LabelStyle style;
  } kCases[] = {
      {"0 L000 = \"az\xc3\xa9\"\n", "az\xc3\xa9", LabelStyle::Text},
      {"0 L000 = \"\xc3\xa9\"\n", "\xc3\xa9", LabelStyle::Text},
      {"0 L000 = CONTROL+\"\xc3\xa9\"\n", "Ctrl+\"\xc3\xa9\"", LabelStyle::Keys},
  };
  for (const auto& c : kCases) {
    // All rows bind 0 L000, so a new table and message stream keep one row's binding and messages
    // out of the next.
    ChordTable table;
    std::ostringstream messages;
    KeymapContext context{table, key_names, modifiers, layout, messages};
    std::string line = c.line;
    ASSERT_EQ(parse_keymap_line(line, 1, context), 1) << c.line << messages.str();
    const ChordLabel label =
        make_chart_model(table).layers.at(0).sections.at(0).entries.at(0).label;
    EXPECT_EQ(label.text, c.shown) << c.line;
    EXPECT_EQ(label.style, c.style) << c.line;
  }
}

// The caption is separate from the label's text and is filled for a single punctuation mark; a
// letter or two dots leave it empty. The third case is the keymap text "\\", an escaped backslash,
// which stands for one character.
TEST(ChordLabel, NamesALonePunctuationCharacter) {
  EXPECT_EQ(label_of_line(" \"'\"").caption, "apostrophe");
  EXPECT_EQ(label_of_line(" \"`\"").caption, "backtick");
  EXPECT_EQ(label_of_line(" \"\\\\\"").caption, "backslash");
  EXPECT_EQ(label_of_line(" \"e\"").caption, "");
  EXPECT_EQ(label_of_line(" \"..\"").caption, "");
}

TEST(TextFit, KeepsWordsWholeAndCutsOnlyWhatCannotFit) {
  // Width 16.8 and height 13.0, with font sizes from 5.6 down to 2.2; the limits checked below are
  // these numbers.
  const TextBox box{16.8, 13.0, 5.6, 2.2, 3.6};
  // One word too long for the box at the largest size: smaller, not cut.
  const FittedText backspace = fit_text("Backspace", ChartFont::Sans, box);
  EXPECT_EQ(backspace.lines, std::vector<std::string>{"Backspace"});
  EXPECT_LT(backspace.font_size, 5.6);
  EXPECT_GE(backspace.font_size, 2.2);
  // A long shortcut wraps after a "+" rather than shrinking to a tiny line.
  const FittedText shortcut = fit_text("Ctrl+Alt+Delete", ChartFont::Sans, box);
  ASSERT_GT(shortcut.lines.size(), 1u);
  std::string joined;
  for (const auto& line : shortcut.lines) {
    // Before the first line nothing is joined yet. Each later line may start only where the text
    // so far ends in "+", as in "Ctrl+" followed by "Alt+".
    if (!joined.empty()) {
      EXPECT_EQ(joined.back(), '+');
    }
    joined += line;
  }
  EXPECT_EQ(joined, "Ctrl+Alt+Delete");
  // Width divided by the text's width in em is the size at which the whole shortcut would just
  // fill one line, so wrapping must have gained a larger size than that.
  EXPECT_GT(shortcut.font_size, box.width / text_width_em("Ctrl+Alt+Delete", ChartFont::Sans));
  // Far too much text: cut off with an ellipsis, and every line fits.
  const std::string macro(300, 'w');
  const FittedText cut = fit_text(macro, ChartFont::Sans, box);
  EXPECT_EQ(cut.font_size, 2.2);
  ASSERT_FALSE(cut.lines.empty());
  // U+2026 takes three bytes in UTF-8, hence the last three bytes of the line.
  EXPECT_EQ(cut.lines.back().substr(cut.lines.back().size() - 3), "\u2026");
  // The height used is lines times font size times line height; 1e-9 allows for floating-point
  // rounding.
  EXPECT_LE(static_cast<double>(cut.lines.size()) * 2.2 * kLineHeight, box.height + 1e-9);
  for (const auto& line : cut.lines) {
    EXPECT_LE(text_width_em(line, ChartFont::Sans) * 2.2, box.width + 1e-9) << line;
  }
}

// The chart of a chord table, parsed as XML.
struct Chart {
  std::string svg;
  testing::XmlResult xml;
  // The count the writer returns, kept so that it can be compared with the pages found in the XML.
  int pages = 0;
};

// The model is made from the table as it stands at the call, so later bindings do not show up in
// the result. A parse failure is not checked here but stays in xml.error for the caller.
Chart chart_of(const KeymapHarness& keymap) {
  Chart chart;
  std::ostringstream out;
  chart.pages = write_chart_svg(make_chart_model(keymap.table), out);
  chart.svg = out.str();
  chart.xml = testing::read_xml(chart.svg);
  return chart;
}

// The pointers refer to elements of the parsed tree, so the Chart they come from must outlive
// them.
std::vector<const testing::XmlElement*> all(const testing::XmlElement& root, const char* name) {
  std::vector<const testing::XmlElement*> found;
  root.collect(name, found);
  return found;
}

// Skips the six characters of "chord-" and reads the rest as hexadecimal: "chord-1f" gives 31.
// Pass only groups already picked by that prefix, since an id without hex digits would read as 0,
// which is itself a chord code.
ChordCode code_of_group(const testing::XmlElement& group) {
  return static_cast<ChordCode>(std::strtol(group.attribute("id").c_str() + 6, nullptr, 16));
}

// A label split over several lines may have its blanks in other places than the model's text, so
// both sides are compared without them. Only plain spaces go; the visible U+2423 stays.
std::string without_blanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

class ChartDocument : public ::testing::Test {
 protected:
  // Requiring no rejected line keeps a broken default keymap from passing the tests below with
  // fewer chords. A fatal failure here returns from this helper only, not from the test that
  // called it.
  void load_default_keymap() {
    ASSERT_TRUE(load_keymap(default_keymap_path_in_tree(), keymap_.context).read_whole());
    ASSERT_EQ(keymap_.context.rejected_lines, 0);
  }

  // The chord groups of each page, in document order.
  std::vector<std::vector<const testing::XmlElement*>> groups_by_page(const Chart& chart) {
    std::vector<std::vector<const testing::XmlElement*>> pages;
    for (const auto& page : chart.xml.root->children) {
      // Pages are the svg elements directly under the root. Each gets its list before its groups
      // are looked at, so a page without chords still appears, as an empty list.
      if (page->name != "svg") continue;
      pages.emplace_back();
      for (const auto* group : all(*page, "g")) {
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        if (group->attribute("id").rfind("chord-", 0) == 0) pages.back().push_back(group);
      }
    }
    return pages;
  }

  KeymapHarness keymap_;
};

TEST_F(ChartDocument, IsWellFormedSvgOfA4Pages) {
  load_default_keymap();
  const Chart chart = chart_of(keymap_);
  ASSERT_EQ(chart.xml.error, "");
  const testing::XmlElement& root = *chart.xml.root;
  EXPECT_EQ(root.name, "svg");
  EXPECT_EQ(root.attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(root.attribute("version"), "1.1");
  EXPECT_EQ(root.attribute("width"), "210mm");
  EXPECT_EQ(root.attribute("height"), std::to_string(297 * chart.pages) + "mm");
  int page_number = 0;
  for (const auto& page : root.children) {
    if (page->name != "svg") continue;
    ++page_number;
    EXPECT_EQ(page->attribute("id"), "page-" + std::to_string(page_number));
    // Pages are stacked downwards, so page 3 starts at 594. Each has its own viewBox, so
    // coordinates inside it start again from 0.
    EXPECT_EQ(page->attribute("y"), std::to_string(297 * (page_number - 1)));
    EXPECT_EQ(page->attribute("viewBox"), "0 0 210 297");
  }
  EXPECT_EQ(page_number, chart.pages);
  EXPECT_EQ(chart.pages, 4);  // no thumb, NUM, FUNC, NUM + FUNC
}

TEST_F(ChartDocument, NamesEveryBoundChordOnceWithItsNotationAndLabel) {
  load_default_keymap();
  // Even without blanks this text has 45 letters, over the limit of 40 below, so its label is not
  // searched for, only its notation.
  keymap_.parse("CTRL+ALT 0R0R = \"a long macro that will not fit into one small cell at all\"\n");
  // Nothing after the "=" still binds the chord, which has to be drawn like the others.
  keymap_.parse("SHIFT+FUNC 0000 =\n");
  const Chart chart = chart_of(keymap_);
  ASSERT_EQ(chart.xml.error, "");
  const ChartModel model = make_chart_model(keymap_.table);
  std::map<ChordCode, std::string> labels;
  for (const auto& layer : model.layers) {
    for (const auto& section : layer.sections) {
      for (const auto& entry : section.entries) labels[entry.code] = entry.label.text;
    }
  }
  std::map<ChordCode, int> seen;
  for (const auto& page : groups_by_page(chart)) {
    for (const auto* group : page) {
      const ChordCode code = code_of_group(*group);
      ++seen[code];
      const std::string text = group->all_text();
      EXPECT_NE(text.find(chord_notation(code)), std::string::npos) << text;
      const std::string label = without_blanks(labels[code]);
      const std::string shown = without_blanks(text);
      // A long label may be cut to fit its cell and then cannot be found whole; shorter ones are
      // expected complete.
      if (label.size() < 40) {
        EXPECT_NE(shown.find(label), std::string::npos) << text;
      }
    }
  }
  // This must come before the loop below, because seen[code] adds an entry for a code that was not
  // drawn and would change the size. Together the two checks also rule out a drawn chord that is
  // not bound.
  EXPECT_EQ(static_cast<int>(seen.size()), keymap_.table.bound_count());
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    if (keymap_.table.lookup(code)) {
      EXPECT_EQ(seen[code], 1) << chord_notation(code);
    }
  }
}

// The order checked is layer by page, then the modifier bits as a number, then how many fingers
// press.
TEST_F(ChartDocument, GroupsByLayerAndSortsByButtons) {
  load_default_keymap();
  const Chart chart = chart_of(keymap_);
  const ChordCode kLayer = kThumbNum | kThumbFunc;
  const ChordCode kModifiers = kThumbShift | kThumbCtrl | kThumbAlt;
  // Each comparison adds 0 or 1, so L0R0 counts as 2.
  auto fingers = [](ChordCode code) {
    int n = 0;
    for (int f = 0; f < 4; ++f) n += finger_button(code, f) != FingerButton::None;
    return n;
  };
  // Lower than the 0 of the layer without NUM or FUNC, so the first page passes.
  ChordCode previous_layer = -1;
  for (const auto& page : groups_by_page(chart)) {
    ASSERT_FALSE(page.empty());
    const ChordCode layer = code_of_group(*page.front()) & kLayer;
    // Strictly greater, which holds while each layer fits on one page, as with the default
    // keymap's four. A layer that ran on to a second page would fail here.
    EXPECT_GT(layer, previous_layer);
    previous_layer = layer;
    int previous_fingers = -1;
    ChordCode previous_modifiers = 0;
    for (const auto* group : page) {
      const ChordCode code = code_of_group(*group);
      EXPECT_EQ(code & kLayer, layer) << chord_notation(code);
      const ChordCode modifiers = code & kModifiers;
      EXPECT_GE(modifiers, previous_modifiers) << chord_notation(code);
      // The finger count starts over with each new set of modifiers, so SHIFT chords may begin
      // again with one finger.
      if (modifiers != previous_modifiers) previous_fingers = -1;
      EXPECT_GE(fingers(code), previous_fingers) << chord_notation(code);
      previous_fingers = fingers(code);
      previous_modifiers = modifiers;
    }
  }
}

// Every cell within its page's printable area, none on another: also for a table with every
// chord bound, which needs many pages per layer.
TEST_F(ChartDocument, EveryCellLiesOnItsPage) {
  // Stores the same key press and release under every code directly, without parsing lines, so
  // that all layers are full.
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    keymap_.table.store(code, Binding{{key_press(0x41, 0x1e), key_release(0x41, 0x1e)},
                                      {press_item(0x41, 0x1e), release_item(0x41, 0x1e)}});
  }
  const Chart chart = chart_of(keymap_);
  ASSERT_EQ(chart.xml.error, "");
  EXPECT_GT(chart.pages, 4 * 8);
  int cells = 0;
  for (const auto& page : chart.xml.root->children) {
    if (page->name != "svg") continue;
    std::vector<std::pair<double, double>> corners;
    for (const auto* rect : all(*page, "rect")) {
      if (rect->attribute("class") != "cell") continue;
      ++cells;
      const double x = std::stod(rect->attribute("x")), y = std::stod(rect->attribute("y"));
      const double w = std::stod(rect->attribute("width")),
                   h = std::stod(rect->attribute("height"));
      // Cells keep to 10 mm margins on a page 210 wide, from 10 to 200; the extra 0.01 allows for
      // rounding in the written numbers.
      EXPECT_GE(x, 9.99);
      EXPECT_LE(x + w, 200.01);
      EXPECT_GE(y, 40.0);
      EXPECT_LE(y + h, 277.01);  // above the notes at the foot of the page
      corners.emplace_back(x, y);
    }
    // Sorting brings equal corners together, so adjacent_find reports two cells drawn at the same
    // place on one page.
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(std::adjacent_find(corners.begin(), corners.end()), corners.end());
  }
  // Summed over all pages, so a chord lost or repeated at a page break changes the total.
  EXPECT_EQ(cells, kChordCodeCount);
}

// The expected examples, SHIFT L000 and NUM 0000, come from the default keymap, so rebinding those
// chords there means changing them here.
TEST_F(ChartDocument, NotesTheFallbackAndTheLatchOnEveryPage) {
  load_default_keymap();
  const ChartModel model = make_chart_model(keymap_.table);
  EXPECT_NE(model.fallback_note.find("(SHIFT L000 types T)"), std::string::npos)
      << model.fallback_note;
  EXPECT_NE(model.latch_note.find("NUM 0000"), std::string::npos) << model.latch_note;
  const Chart chart = chart_of(keymap_);
  for (const auto& page : chart.xml.root->children) {
    if (page->name != "svg") continue;
    const std::string text = page->all_text();
    EXPECT_NE(text.find("Not listed: SHIFT, CTRL or ALT"), std::string::npos);
    EXPECT_NE(text.find("NUM latch: NUM 0000"), std::string::npos);
  }
}

// The keymap is deliberately not loaded, so the fixture's table is still empty.
TEST_F(ChartDocument, AnEmptyTableStillMakesOnePage) {
  const Chart chart = chart_of(keymap_);
  ASSERT_EQ(chart.xml.error, "");
  EXPECT_EQ(chart.pages, 1);
  EXPECT_NE(chart.xml.root->all_text().find("No chord is bound"), std::string::npos);
}

TEST(ChartOption, TakesAFileAndOnlyLoadsTheKeymaps) {
  const CommandLine line = parse_command_line({"-f", "k.ini", "--chart", "out.svg"});
  EXPECT_EQ(line.chart_path, "out.svg");
  EXPECT_EQ(line.keymap_paths, std::vector<std::string>{"k.ini"});
  EXPECT_TRUE(line.loads_only());
  EXPECT_TRUE(line.problems.empty());
  // An option at the end without its value leaves chart_path unset and is recorded as a problem.
  const CommandLine without_file = parse_command_line({"--chart"});
  EXPECT_FALSE(without_file.chart_path);
  EXPECT_EQ(without_file.problems, std::vector<std::string>{"--chart needs a value"});
}

TEST(ChartOption, WritesTheChartFileAndReportsAFileItCannotWrite) {
  testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 L000 = \"a\"\n");
  const auto written =
      testing::run_driver({"--output", "trace", "-f", keymap, "--chart", dir.file("chart.svg")});
  EXPECT_EQ(written.status, 0) << written.err;
  // The layer's page and the index's.
  EXPECT_NE(written.err.find("Chord chart written to " + dir.file("chart.svg") + " (2 pages)\n"),
            std::string::npos)
      << written.err;
  // The message about the chart goes to standard error, and the trace output stays empty because
  // the run only loads the keymap.
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(testing::read_xml(testing::read_file(dir.file("chart.svg"))).error, "");

  // The folders in this path do not exist and are not created, so opening the file fails and the
  // system's own error text is passed on.
  const auto refused = testing::run_driver(
      {"--output", "trace", "-f", keymap, "--chart", dir.file("no/such/dir/chart.svg")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("cannot write the chart to"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("No such file or directory"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace plectrel
