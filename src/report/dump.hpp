#pragma once
// The chord table as keymap text: one line per bound chord, "THUMB FINGERS = items", in chord
// code order, so that the merged result of several keymap files can be read and saved, and read
// back as a keymap gives the same chord table.
#include <optional>
#include <ostream>
#include <string>

#include "keymap/chord_table.hpp"
#include "keymap/key_event.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "platform/layout_queries.hpp"

namespace plectrel {

// What the keymap was parsed against.
struct DumpContext {
  const KeyNameTable& key_names;
  const ModifierScanCodes& modifiers;
  LayoutQueries& layout;
};

// Writes a comment line with the number of bindings, then one line per bound chord: the
// binding's items as its keymap line said them. A binding whose items do not give its events
// (one put together from events alone) is written as a comment line naming its events instead.
void dump_chord_table(const ChordTable& table, const DumpContext& context, std::ostream& out);

// The items of a binding as keymap text ("CONTROL+ALT+DELETE", "\"ab\", ENTER"), or nothing when
// some item cannot be written.
std::optional<std::string> keymap_items(const Binding& binding, const DumpContext& context);

}  // namespace plectrel
