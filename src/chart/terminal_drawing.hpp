#pragma once
// A chord drawn for a terminal in box-drawing characters (UTF-8): the four fingers as rows of
// the three buttons L, M, R, the pressed ones filled, and the thumb buttons named below.
//      L M R
//     ┌─┬─┬─┐
//   1 │ │●│ │
//     ├─┼─┼─┤
//   ...
//     └─┴─┴─┘
//     SHIFT+NUM
#include <string>
#include <vector>

#include "keymap/chord_code.hpp"

namespace plectrel {

// The drawing's lines, without line ends; each line is at most kTerminalDrawingWidth columns.
std::vector<std::string> terminal_chord_drawing(ChordCode chord);

inline constexpr int kTerminalDrawingWidth = 13;

}  // namespace plectrel
