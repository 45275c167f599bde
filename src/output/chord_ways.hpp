#pragma once
// Every way of typing something with the loaded chords, found by handing each chord to key output
// itself, with the NUM latch off and, where a chord toggles it, on: so what a way is said to
// type is what the driver would type, fallback and latch included, with no second reading of the
// rules.
#include <optional>
#include <string>
#include <vector>

#include "keymap/chord_table.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "output/key_output.hpp"

namespace plectrel {

enum class Latch { Off, On };

struct ChordWay {
  ChordCode chord = 0;  // the buttons pressed
  Latch latch = Latch::Off;
  EmittedChord emission;
  std::string typed;  // as typed_text.hpp writes it
};

struct ChordWays {
  std::vector<ChordWay> ways;            // chords that type something, latch off first, by code
  std::optional<ChordCode> latch_chord;  // the lowest chord that toggles the NUM latch
};

ChordWays find_chord_ways(const ChordTable& table, const ModifierScanCodes& modifiers);

// Finger and thumb buttons the chord takes.
int button_count(ChordCode chord);

// The ways typing exactly `typed`, the easiest first: latch off before on, own bindings before
// the NUM layer and the fallback, fewer buttons, lower codes.
std::vector<const ChordWay*> ways_typing(const ChordWays& ways, const std::string& typed);

// How a way types, in words: "own binding", "NUM layer: hold NUM", "Shift fallback: 0 00L0 (h)
// with Shift held", "with the NUM latch on (NUM 0000): ...".
std::string way_description(const ChordWay& way, const ChordWays& ways);

}  // namespace plectrel
