#include "chart/chart_index.hpp"

#include <algorithm>
#include <map>

#include "chart/chord_label.hpp"
#include "chart/visible_text.hpp"

namespace plectrel {
namespace {

bool is_key(const std::string& typed) {
  return typed.size() > 2 && typed.front() == '{' && typed.back() == '}' &&
         std::count(typed.begin(), typed.end(), '{') == 1;
}

bool is_character(const std::string& typed) {
  return typed.size() == 1;
}

// A shortcut the fallback makes from a plain binding: the note on the fallback covers them all.
bool made_by_fallback_only(const ChordWay& way, const std::string& typed) {
  return way.emission.route == EmissionRoute::Fallback && is_key(typed) &&
         typed.find('+') != std::string::npos;
}

std::string how_note(const ChordWay& way) {
  std::string note;
  if (way.emission.latch_toggled) return "NUM latch";
  if (way.latch == Latch::On) note = "latch on";
  if (way.emission.route == EmissionRoute::Fallback) {
    std::string modifiers;
    if (way.emission.modifiers.has(Modifier::Shift)) modifiers += "Shift";
    if (way.emission.modifiers.has(Modifier::Control))
      modifiers += modifiers.empty() ? "Ctrl" : "+Ctrl";
    if (way.emission.modifiers.has(Modifier::Alt)) modifiers += modifiers.empty() ? "Alt" : "+Alt";
    note += (note.empty() ? "" : ", ") + modifiers + " fallback";
  }
  return note;
}

ChordLabel index_label(const std::string& typed, const ChordWay& way) {
  const std::string note = how_note(way);
  if (typed == "{SPACE}") return {"Space", LabelStyle::Keys, note};
  if (is_character(typed)) {
    return {visible_text(typed), LabelStyle::Text,
            note.empty() ? punctuation_name(typed[0]) : note};
  }
  return {typed.substr(1, typed.size() - 2), LabelStyle::Keys, note};
}

// Characters by code, then keys by name.
bool index_order(const std::string& a, const std::string& b) {
  const bool a_key = is_key(a) && a != "{SPACE}", b_key = is_key(b) && b != "{SPACE}";
  if (a_key != b_key) return b_key;
  // Keys by their names, without the braces ("F1" before "F10").
  const auto sort_key = [](const std::string& typed) {
    if (typed == "{SPACE}") return std::string(" ");
    return is_key(typed) ? typed.substr(1, typed.size() - 2) : typed;
  };
  return sort_key(a) < sort_key(b);
}

}  // namespace

ChartLayer make_chart_index(const ChordWays& ways) {
  std::map<std::string, bool> typed_things;
  for (const ChordWay& way : ways.ways) {
    if (!is_character(way.typed) && !is_key(way.typed)) continue;
    if (made_by_fallback_only(way, way.typed)) continue;
    typed_things[way.typed] = true;
  }
  std::vector<std::string> order;
  for (const auto& [typed, present] : typed_things) order.push_back(typed);
  std::sort(order.begin(), order.end(), index_order);

  ChartLayer index;
  index.kind = LayerKind::Index;
  index.title = "Index";
  ChartSection characters{"Characters", {}};
  ChartSection keys{"Keys", {}};
  for (const std::string& typed : order) {
    const auto found = ways_typing(ways, typed);
    const ChordWay* easiest = nullptr;
    for (const ChordWay* way : found) {
      if (!made_by_fallback_only(*way, typed)) {
        easiest = way;
        break;
      }
    }
    if (easiest == nullptr) continue;
    ChartSection& section = (is_key(typed) && typed != "{SPACE}") ? keys : characters;
    section.entries.push_back({easiest->chord, index_label(typed, *easiest)});
    ++index.chord_count;
  }
  if (!characters.entries.empty()) index.sections.push_back(std::move(characters));
  if (!keys.entries.empty()) index.sections.push_back(std::move(keys));
  return index;
}

void add_chart_index(ChartModel& model, const ChordWays& ways) {
  ChartLayer index = make_chart_index(ways);
  if (index.chord_count > 0) model.layers.push_back(std::move(index));
}

}  // namespace plectrel
