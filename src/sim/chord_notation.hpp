#pragma once
// The keymap's notation for a chord, as the simulator's scripts write it: a thumb field ("0", or
// SHIFT, NUM, FUNC, CTRL, ALT joined by "+") and a finger field (four characters of 0, L, M, R,
// finger 1 first). Letters may be in either case, as in a keymap.
#include <string_view>

#include "keymap/chord_code.hpp"
#include "base/result.hpp"

namespace plectrel::sim {

// The thumb bits of the field; a keyword named twice is an error (a keymap would add it twice).
Result<ChordCode> parse_thumb_field(std::string_view field);

// The finger bits of the field.
Result<ChordCode> parse_finger_field(std::string_view field);

// Both fields together.
Result<ChordCode> parse_chord(std::string_view thumb_field, std::string_view finger_field);

}  // namespace plectrel::sim
