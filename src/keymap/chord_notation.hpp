#pragma once
// A chord code in the keymap's own notation: the thumb field ("0", "SHIFT", "NUM+FUNC") and the
// finger field ("0L00").
#include <string>

#include "keymap/chord_code.hpp"

namespace plectrel {

std::string thumb_field(ChordCode code);
std::string finger_field(ChordCode code);

// "THUMB FINGERS", as a keymap line begins.
std::string chord_notation(ChordCode code);

}  // namespace plectrel
