#include "output/chord_ways.hpp"

#include <algorithm>
#include <bit>
#include <tuple>

#include "keymap/chord_notation.hpp"
#include "output/typed_text.hpp"

namespace plectrel {
namespace {

int route_rank(EmissionRoute route) {
  switch (route) {
    case EmissionRoute::OwnBinding:
      return 0;
    case EmissionRoute::NumLayer:
      return 1;
    case EmissionRoute::Fallback:
      return 2;
    case EmissionRoute::Nothing:
      return 3;
  }
  return 3;
}

std::string modifier_names(ModifierSet modifiers) {
  std::string names;
  const auto add = [&names](const char* name) {
    if (!names.empty()) names += "+";
    names += name;
  };
  if (modifiers.has(Modifier::Shift)) add("Shift");
  if (modifiers.has(Modifier::Control)) add("Ctrl");
  if (modifiers.has(Modifier::Alt)) add("Alt");
  return names;
}

// What the chord key output fell back to types, plainly, with the latch as the way had it.
std::string plain_typing(const ChordWays& ways, ChordCode code, Latch latch) {
  for (const ChordWay& way : ways.ways) {
    if (way.chord == code && way.latch == latch &&
        way.emission.route == EmissionRoute::OwnBinding) {
      return way.typed;
    }
  }
  return "";
}

// A chord of the NUM layer is typed with the NUM thumb held, or without it while the latch is on.
std::string num_layer_description(const ChordWay& way, const ChordWays& ways) {
  const ChordCode unlatched = way.chord & ~kThumbNum;
  for (const ChordWay& other : ways.ways) {
    if (other.latch == Latch::On && other.chord == unlatched && other.typed == way.typed) {
      return "NUM layer: hold NUM, or latch it (" + chord_notation(*ways.latch_chord) +
             ") and press " + chord_notation(unlatched);
    }
  }
  return "NUM layer: hold NUM";
}

std::string route_description(const ChordWay& way, const ChordWays& ways) {
  const EmittedChord& e = way.emission;
  switch (e.route) {
    case EmissionRoute::OwnBinding:
      if (e.latch_toggled) return "toggles the NUM latch";
      if ((way.chord & kThumbNum) == 0 || way.latch == Latch::On) return "own binding";
      return num_layer_description(way, ways);
    case EmissionRoute::NumLayer:
      return "NUM layer: " + chord_notation(e.binding_code);
    case EmissionRoute::Fallback: {
      const std::string fingers = chord_notation(e.binding_code);
      const std::string plain = plain_typing(ways, e.binding_code, Latch::Off);
      return modifier_names(e.modifiers) + " fallback: " + fingers +
             (plain.empty() ? "" : " (" + plain + ")") + " with " + modifier_names(e.modifiers) +
             " held";
    }
    case EmissionRoute::Nothing:
      break;
  }
  return "nothing";
}

}  // namespace

int button_count(ChordCode chord) {
  int fingers = 0;
  for (int finger = 0; finger < 4; ++finger) {
    if (finger_button(chord, finger) != FingerButton::None) ++fingers;
  }
  return fingers + std::popcount(static_cast<unsigned>(chord & ~kFingerBits));
}

ChordWays find_chord_ways(const ChordTable& table, const ModifierScanCodes& modifiers) {
  ChordWays found;
  TypedTextRecorder recorder;
  const OutputServices services{&table, modifiers, &recorder, nullptr};
  for (const Latch latch : {Latch::Off, Latch::On}) {
    if (latch == Latch::On && !found.latch_chord) break;  // the latch cannot be switched on
    // Code 0 is never typed: no code is smaller, so nothing can release it.
    for (ChordCode chord = 1; chord <= kMaxChordCode; ++chord) {
      // Each chord as if typed first, CapsLock off: what one chord typed must not turn the next.
      recorder.start_afresh();
      KeyOutputState state;
      state.num_latch = latch == Latch::On;
      const EmittedChord emission = emit_chord(chord, state, services);
      std::string typed = recorder.take();
      if (emission.route == EmissionRoute::Nothing) continue;
      if (emission.latch_toggled && !found.latch_chord) found.latch_chord = chord;
      found.ways.push_back({chord, latch, emission, std::move(typed)});
    }
  }
  return found;
}

std::vector<const ChordWay*> ways_typing(const ChordWays& ways, const std::string& typed) {
  std::vector<const ChordWay*> matching;
  for (const ChordWay& way : ways.ways) {
    if (way.typed == typed) matching.push_back(&way);
  }
  std::stable_sort(matching.begin(), matching.end(), [](const ChordWay* a, const ChordWay* b) {
    const auto key = [](const ChordWay* w) {
      return std::make_tuple(w->latch == Latch::On, route_rank(w->emission.route),
                             button_count(w->chord), w->chord);
    };
    return key(a) < key(b);
  });
  return matching;
}

std::string way_description(const ChordWay& way, const ChordWays& ways) {
  const std::string route = route_description(way, ways);
  if (way.latch == Latch::Off || !ways.latch_chord) return route;
  return "with the NUM latch on (" + chord_notation(*ways.latch_chord) + "): " + route;
}

}  // namespace plectrel
