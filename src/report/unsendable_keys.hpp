#pragma once
// --check: bindings that use keys the output has no key for. Such keys are skipped when typed,
// so the user should hear about them before that.
#include "base/message_sink.hpp"
#include "keymap/chord_table.hpp"
#include "platform/layout_queries.hpp"
#include "report/check_report.hpp"

namespace plectrel {

// One warning line per chord and virtual key that `output` cannot send, in chord order, each at
// the line that bound the chord. Returns the number of warnings.
int warn_about_unsendable_keys(const ChordTable& table, LayoutQueries& output,
                               const ChordPlaces& places, const MessageSink& messages);

}  // namespace plectrel
