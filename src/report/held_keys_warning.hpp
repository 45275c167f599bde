#pragma once
// --check: bindings that leave keys held. A key name followed by "+" at the end of a line is
// pressed and never released by that line; it may be meant (a sticky Shift that a later chord
// lets go of), but more often it is a slip that leaves a key down, repeating, until the driver
// stops. The line stays valid; the user hears about it.
#include "base/message_sink.hpp"
#include "keymap/chord_table.hpp"
#include "keymap/key_name_table.hpp"
#include "report/check_report.hpp"

namespace plectrel {

// One warning line per chord whose binding leaves keys pressed, naming them in the order of their
// presses, in chord order, each at the line that bound the chord. Returns the number of warnings.
int warn_about_held_keys(const ChordTable& table, const KeyNameTable& key_names,
                         const ChordPlaces& places, const MessageSink& messages);

}  // namespace plectrel
