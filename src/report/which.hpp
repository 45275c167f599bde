#pragma once
// --which TEXT: for each character of TEXT, or key name in braces ("{ENTER}", "{CONTROL+C}"),
// the chord that types it in the keymap's notation and how (its own binding, the NUM layer, the
// Shift/Control/Alt fallback, with the NUM latch on), each once, in the order of TEXT. Drawn in
// box-drawing characters too when the output is a terminal.
#include <ostream>
#include <string>
#include <vector>

#include "output/chord_ways.hpp"

namespace plectrel {

enum class Drawings { Without, With };

// TEXT cut into what one chord may type, written as typed_text.hpp writes it: "a", "{SPACE}",
// "{ENTER}" (also for a line break), "{TAB}"; a character beyond ASCII is one piece.
std::vector<std::string> which_pieces(const std::string& text);

// Prints the answer to `out` and names on `err` what no chord types. Returns the exit status: 1
// when something cannot be typed, else 0.
int print_which(const std::string& text, const ChordWays& ways, Drawings drawings,
                std::ostream& out, std::ostream& err);

}  // namespace plectrel
