/*
 * Walks the chord table from code 0 upwards and asks the output about the keys of each binding
 * found, so the warnings come out in code order. The count returned grows with each line handed to
 * the message sink.
 */
#include "report/unsendable_keys.hpp"

#include <bitset>
#include <cstdio>
#include <string>

#include "keymap/chord_notation.hpp"

namespace plectrel {

int warn_about_unsendable_keys(const ChordTable& table, LayoutQueries& output,
                               const ChordPlaces& places, const MessageSink& messages) {
  int warnings = 0;
  for (ChordCode code = 0; code < kChordCodeCount; ++code) {
    const Binding* binding = table.lookup(code);
    if (!binding) continue;
    // Starts empty for each chord: a key repeated within one binding is reported once, while
    // another chord using the same key gets a line of its own.
    std::bitset<256> reported;
    for (const KeyEvent& event : binding->events) {
      // The low byte also keeps the index inside the 256-bit set, whose test() and set() throw on
      // a larger one.
      const auto virtual_key = static_cast<std::uint8_t>(event.virtual_key & 0xFF);
      if (reported.test(virtual_key) || output.can_send_key(virtual_key)) continue;
      reported.set(virtual_key);
      char line[160];
      std::snprintf(line, sizeof line,
                    "chord %s (0x%04x) uses virtual key %u (0x%02x), which has no key on this "
                    "system; it is skipped\n",
                    chord_notation(code).c_str(), static_cast<unsigned>(code),
                    static_cast<unsigned>(virtual_key), static_cast<unsigned>(virtual_key));
      messages.warning(warning_at(places, code) + line);
      ++warnings;
    }
  }
  return warnings;
}

}  // namespace plectrel
