#pragma once
// Which chord types a character: found by reading every binding's items as the key strokes they
// type (a key with the Shift, Control and Alt held for it) and comparing them with the stroke
// the layout types the character with, so a chord counts whether its line says "h", 72 or
// SHIFT+"h"... A character that needs Shift can also be typed through the driver's Shift
// fallback: SHIFT with the finger chord of its unshifted key, when that finger chord has no
// thumb buttons and SHIFT plus it has no binding of its own. The driver's NUM latch is taken to
// be off.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "keymap/chord_code.hpp"
#include "keymap/keymaps.hpp"
#include "platform/layout_queries.hpp"

namespace plectrel::sim {

class CharacterChords {
 public:
  // Indexes the bindings of `keymaps`, which were loaded with `layout`. Enter, Tab and Backspace
  // are typed by "\n", "\t" and "\b".
  CharacterChords(const Keymaps& keymaps, LayoutQueries& layout);

  // The chord with the lowest code that types `c` by its own binding, else the fallback chord
  // with the lowest code; or why there is none.
  Result<ChordCode> chord_for(char c) const;

 private:
  using Strokes = std::vector<std::int16_t>;  // each as VkKeyScanA answers: key and shift state

  std::array<std::optional<Strokes>, 256> typed_;      // the stroke that types each character
  std::array<std::optional<Strokes>, 256> unshifted_;  // its key without Shift, where Shift is
                                                       // all it needs
  std::map<Strokes, ChordCode> direct_;
  std::map<Strokes, ChordCode> fallback_;
};

}  // namespace plectrel::sim
