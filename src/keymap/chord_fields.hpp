#pragma once
// The head of a keymap line, "THUMB FINGERS =": the chord the line binds.
#include <cstdint>

#include "base/result.hpp"
#include "keymap/chord_code.hpp"
#include "keymap/line_cursor.hpp"

namespace plectrel {

// Reads the thumb field, the finger field and the equals sign, and leaves the cursor after the
// equals sign. The code is always a chord code: each thumb keyword may be named once only.
Result<ChordCode> read_chord_fields(LineCursor& cursor, std::int64_t line_number);

}  // namespace plectrel
