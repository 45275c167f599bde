/*
 * Finds bindings whose own events leave a key pressed and writes one warning for each.
 * warn_about_held_keys walks the chord codes, keys_left_down replays a binding's events, and
 * key_name puts a name to each key still down. Every binding is judged alone, starting with no key
 * pressed.
 */
#include "report/held_keys_warning.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

// The keys a binding's events leave pressed, in the order of their first press.
std::vector<KeyEvent> keys_left_down(const Binding& binding) {
  std::vector<KeyEvent> down;
  for (const KeyEvent& event : binding.events) {
    // Keys are matched by the low byte of the virtual-key code and not by scan code, so a release
    // undoes a press that carried a different scan code.
    const std::int32_t key = event.virtual_key & 0xFF;
    const auto same_key = [key](const KeyEvent& d) { return (d.virtual_key & 0xFF) == key; };
    const auto found = std::find_if(down.begin(), down.end(), same_key);
    // A release of a key that is not down is ignored. A repeated press adds nothing, so press,
    // press, release leaves the key up.
    if (event.is_release()) {
      if (found != down.end()) down.erase(found);
    } else if (found == down.end()) {
      down.push_back(event);
    }
  }
  return down;
}

// The key's name as the keymap writes it, or its virtual-key code.
std::string key_name(const KeyEvent& press, const KeyNameTable& key_names) {
  // Several rows may share a virtual-key code. A row that matches the scan code too wins at once;
  // otherwise the first row with the code is used.
  const KeyNameRow* by_code = nullptr;
  for (const KeyNameRow& row : key_names.rows()) {
    if (row.key_code != press.virtual_key) continue;
    if (row.scan_code == press.scan_code) return std::string(row.name);
    if (by_code == nullptr) by_code = &row;
  }
  if (by_code != nullptr) return std::string(by_code->name);
  return "virtual key " + std::to_string(press.virtual_key);
}

}  // namespace

int warn_about_held_keys(const ChordTable& table, const KeyNameTable& key_names,
                         const ChordPlaces& places, const MessageSink& messages) {
  int warnings = 0;
  for (ChordCode code = 0; code < kChordCodeCount; ++code) {
    const Binding* binding = table.lookup(code);
    if (binding == nullptr) continue;
    const std::vector<KeyEvent> down = keys_left_down(*binding);
    if (down.empty()) continue;
    std::string names;
    for (const KeyEvent& press : down) {
      if (!names.empty()) names += ", ";
      names += key_name(press, key_names);
    }
    char chord[32];
    // Four digits are the minimum width; even eight digits would fit in the buffer.
    std::snprintf(chord, sizeof chord, " (0x%04x)", static_cast<unsigned>(code));
    messages.warning(warning_at(places, code) + "chord " + chord_notation(code) + chord +
                     " leaves " + names + " held; " +
                     (down.size() == 1 ? "it stays down until a chord releases it"
                                       : "they stay down until a chord releases them") +
                     " or the driver stops\n");
    ++warnings;
  }
  return warnings;
}

}  // namespace plectrel
