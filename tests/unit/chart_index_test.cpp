// The chart's index and the one-page card: the index lists every character and key the chords
// type, in character order, each with the chord --which would name; the card holds every bound
// chord once on one A4 page; every cell of both draws its thumb buttons as the chord has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "chart/chart_index.hpp"
#include "chart/chart_model.hpp"
#include "chart/chart_svg.hpp"
#include "keymap/chord_notation.hpp"
#include "keymap/keymap_loader.hpp"
#include "support/keymap_harness.hpp"
#include "support/mini_xml.hpp"

namespace plectrel {
namespace {

using testing::KeymapHarness;
using testing::XmlElement;

std::vector<const XmlElement*> all(const XmlElement& root, const char* name) {
  std::vector<const XmlElement*> found;
  root.collect(name, found);
  return found;
}

std::vector<const XmlElement*> groups_with_id(const XmlElement& root, const std::string& prefix) {
  std::vector<const XmlElement*> groups;
  for (const auto* group : all(root, "g")) {
    if (group->attribute("id").starts_with(prefix)) groups.push_back(group);
  }
  return groups;
}

// The chord a cell draws, read back from its drawing: the filled finger buttons row by row and
// the filled thumb column, not from its id or its text.
ChordCode drawn_chord(const XmlElement& cell) {
  std::vector<const XmlElement*> finger_buttons, thumb_buttons;
  for (const auto* rect : all(cell, "rect")) {
    const std::string kind = rect->attribute("class");
    if (kind == "on" || kind == "off") finger_buttons.push_back(rect);
    if (kind == "pill-on" || kind == "pill-off") thumb_buttons.push_back(rect);
  }
  EXPECT_EQ(finger_buttons.size(), 12u);
  EXPECT_EQ(thumb_buttons.size(), 5u);
  if (finger_buttons.size() != 12 || thumb_buttons.size() != 5) return kNoChord;
  ChordCode code = 0;
  for (int finger = 0; finger < 4; ++finger) {
    for (int column = 0; column < 3; ++column) {
      if (finger_buttons[static_cast<std::size_t>(finger) * 3 + static_cast<std::size_t>(column)]
              ->attribute("class") == "on")
        code |= finger_bits(finger, static_cast<FingerButton>(column + 1));
    }
  }
  const ChordCode thumb_bits[] = {kThumbShift, kThumbNum, kThumbFunc, kThumbCtrl, kThumbAlt};
  for (std::size_t i = 0; i < 5; ++i) {
    if (thumb_buttons[i]->attribute("class") == "pill-on") code |= thumb_bits[i];
  }
  return code;
}

class ChartIndexAndCard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_keymap(std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini",
                            keymap_.context)
                    .read_whole());
  }

  ChordWays ways() const { return find_chord_ways(keymap_.table, keymap_.modifiers); }

  KeymapHarness keymap_;
};

TEST_F(ChartIndexAndCard, TheIndexListsEveryPrintableCharacterInOrderThenTheKeys) {
  const ChartLayer index = make_chart_index(ways());
  ASSERT_EQ(index.sections.size(), 2u);
  EXPECT_EQ(index.sections[0].heading, "Characters");
  EXPECT_EQ(index.sections[1].heading, "Keys");
  std::string characters;
  for (const ChartEntry& entry : index.sections[0].entries) {
    characters += entry.label.text == "Space" ? " " : entry.label.text;
  }
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  EXPECT_EQ(characters, printable);  // the default keymap types all of ASCII, in code order

  std::vector<std::string> keys;
  for (const ChartEntry& entry : index.sections[1].entries) keys.push_back(entry.label.text);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (const char* key : {"ENTER", "BACKSPACE", "TAB", "F12", "NUM_LOCK", "CONTROL+1"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
  // Ctrl+letter comes only from the fallback: the note at the foot covers it.
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "CONTROL+C"), keys.end());
}

TEST_F(ChartIndexAndCard, EachIndexEntryIsTheEasiestChordAndSaysHowItTypes) {
  const ChordWays found = ways();
  const ChartLayer index = make_chart_index(found);
  std::map<std::string, const ChartEntry*> by_label;
  for (const ChartSection& section : index.sections) {
    for (const ChartEntry& entry : section.entries) by_label[entry.label.text] = &entry;
  }
  const auto code_of = [&](const std::string& label) {
    return by_label.count(label) ? chord_notation(by_label[label]->code) : "missing";
  };
  EXPECT_EQ(code_of("t"), "0 L000");
  EXPECT_EQ(code_of("T"), "SHIFT L000");
  EXPECT_EQ(by_label["T"]->label.caption, "Shift fallback");
  EXPECT_EQ(code_of("1"), "NUM L000");
  EXPECT_EQ(code_of(","), "0 00LM");  // bound twice; the chord without thumbs is the easier
  EXPECT_EQ(by_label[","]->label.caption, "comma");
  EXPECT_EQ(code_of("NUM_LOCK"), "NUM 0000");
  EXPECT_EQ(by_label["NUM_LOCK"]->label.caption, "NUM latch");
  for (const auto& [label, entry] : by_label) {
    const auto easiest = ways_typing(found, label.size() == 1 ? label : "{" + label + "}");
    if (label == "Space") continue;
    ASSERT_FALSE(easiest.empty()) << label;
    EXPECT_EQ(entry->code, easiest.front()->chord) << label;
  }
}

TEST_F(ChartIndexAndCard, TheIndexPagesComeAfterTheLayersAndDrawEachChord) {
  ChartModel model = make_chart_model(keymap_.table);
  const std::size_t layers = model.layers.size();
  add_chart_index(model, ways());
  ASSERT_EQ(model.layers.size(), layers + 1);
  std::ostringstream out;
  const int pages = write_chart_svg(model, out);
  EXPECT_EQ(pages, 7);  // four layers, the index on three
  const testing::XmlResult xml = testing::read_xml(out.str());
  ASSERT_EQ(xml.error, "");
  const auto cells = groups_with_id(*xml.root, "index-");
  ASSERT_EQ(cells.size(), static_cast<std::size_t>(model.layers.back().chord_count));
  std::size_t i = 0;
  for (const ChartSection& section : model.layers.back().sections) {
    for (const ChartEntry& entry : section.entries) {
      const XmlElement& cell = *cells[i++];
      EXPECT_EQ(drawn_chord(cell), entry.code) << entry.label.text;
      EXPECT_NE(cell.all_text().find(chord_notation(entry.code)), std::string::npos);
    }
  }
}

TEST_F(ChartIndexAndCard, TheCardHoldsEveryBoundChordOnceOnOnePage) {
  std::ostringstream out;
  EXPECT_EQ(write_compact_chart_svg(make_chart_model(keymap_.table), out), 1);
  const testing::XmlResult xml = testing::read_xml(out.str());
  ASSERT_EQ(xml.error, "");
  std::map<ChordCode, int> seen;
  for (const auto* cell : groups_with_id(*xml.root, "chord-")) {
    const ChordCode code =
        static_cast<ChordCode>(std::strtol(cell->attribute("id").c_str() + 6, nullptr, 16));
    ++seen[code];
    EXPECT_EQ(drawn_chord(*cell), code);
    EXPECT_NE(cell->all_text().find(chord_notation(code)), std::string::npos);
  }
  EXPECT_EQ(static_cast<int>(seen.size()), keymap_.table.bound_count());
  for (const auto& [code, times] : seen) {
    EXPECT_TRUE(keymap_.table.lookup(code)) << chord_notation(code);
    EXPECT_EQ(times, 1) << chord_notation(code);
  }
}

// The scaled cells stay on the page, apart, for the default keymap and for every chord bound,
// which takes more pages.
TEST_F(ChartIndexAndCard, TheCardsCellsLieOnTheirPageApart) {
  KeymapHarness full;
  for (ChordCode code = 0; code <= kMaxChordCode; code += 7) {
    full.table.store(code, Binding{{key_press(0x41, 0x1e), key_release(0x41, 0x1e)},
                                   {press_item(0x41, 0x1e), release_item(0x41, 0x1e)}});
  }
  for (const ChordTable* table : {&keymap_.table, &full.table}) {
    std::ostringstream out;
    const int pages = write_compact_chart_svg(make_chart_model(*table), out);
    const testing::XmlResult xml = testing::read_xml(out.str());
    ASSERT_EQ(xml.error, "");
    int cells = 0;
    for (const auto& page : xml.root->children) {
      if (page->name != "svg") continue;
      std::vector<std::pair<double, double>> corners;
      for (const auto* group : all(*page, "g")) {
        const std::string transform = group->attribute("transform");
        if (transform.empty()) continue;
        double x = 0, y = 0, scale = 0;
        ASSERT_EQ(std::sscanf(transform.c_str(), "translate(%lf %lf) scale(%lf)", &x, &y, &scale),
                  3)
            << transform;
        ++cells;
        EXPECT_GE(x, 9.99);
        EXPECT_LE(x + 29.67 * scale, 200.01);
        EXPECT_GE(y, 18.0);
        EXPECT_LE(y + 19 * scale, 277.01);
        corners.emplace_back(x, y);
      }
      std::sort(corners.begin(), corners.end());
      EXPECT_EQ(std::adjacent_find(corners.begin(), corners.end()), corners.end());
    }
    EXPECT_EQ(cells, table->bound_count());
    if (table == &full.table) {
      EXPECT_GT(pages, 1);
    }
  }
}

}  // namespace
}  // namespace plectrel
