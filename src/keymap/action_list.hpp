#pragma once
// The part of a keymap line after the equals sign: text, code and key-name items, turned into
// the key events the chord types.
#include "base/result.hpp"
#include "keymap/key_event.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/line_cursor.hpp"

namespace plectrel {

// No line may produce more key events than this; a longer one is refused as a whole.
inline constexpr std::size_t kMaxLineKeyEvents = 120;

// Reads the items from the cursor to the end of the line. Asks the layout (context.layout) for
// every character and every code item, in line order.
Result<Binding> read_action_list(LineCursor& cursor, std::int64_t line_number,
                                 const KeymapContext& context);

}  // namespace plectrel
