#pragma once
// A keymap parser over the recording US layout, its messages caught in a string, and stored
// bindings shown as short event text: "+SHIFT +A -A -SHIFT" (press "+", release "-"; a key is
// named by its key-name row, as a letter or digit, or in hex; a character typed without a key as
// "+U+20AC"). A scan code that is not the layout's own for the key is shown after "@", so wrong
// scan codes show in every comparison.
#include <cstdio>
#include <sstream>
#include <string>

#include "keymap/chord_table.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/keymap_loader.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "layout/us_layout.hpp"
#include "support/recording_input.hpp"

namespace plectrel::testing {

struct KeymapHarness {
  RecordingInput input;
  ModifierScanCodes modifiers = obtain_modifier_scan_codes(input);
  KeyNameTable key_names{input};
  ChordTable table;
  std::ostringstream messages;
  KeymapContext context{table, key_names, modifiers, input, messages};

  ChordCode parse(std::string line, int line_number = 1) {
    return parse_keymap_line(line, line_number, context);
  }

  std::string key_name_of(std::int32_t virtual_key) const {
    for (const KeyNameRow& row : key_names.rows()) {
      if (row.key_code == virtual_key) return std::string(row.name);
    }
    const bool letter_or_digit =
        (virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z');
    if (letter_or_digit) return std::string(1, static_cast<char>(virtual_key));
    return hex(virtual_key);
  }

  std::string event_text(const KeyEvent& event) const {
    if (event.is_unicode()) {
      char text[24];
      std::snprintf(text, sizeof text, "%sU+%04X", event.is_release() ? "-" : "+",
                    static_cast<unsigned>(event.character));
      std::string shown = text;
      if (event.virtual_key != 0 || event.scan_code != 0) shown += "!" + hex(event.virtual_key);
      return shown;
    }
    const std::int32_t virtual_key = event.virtual_key & 0xFF;
    std::string text = (event.is_release() ? "-" : "+") + key_name_of(virtual_key);
    if ((event.virtual_key & ~0xFF) != 0) text += "!" + hex(event.virtual_key);
    if (event.scan_code != static_cast<std::int32_t>(us_scan_code(virtual_key))) {
      text += "@" + hex(event.scan_code);
    }
    return text;
  }

  std::string binding_text(const Binding& binding) const {
    std::string text;
    for (const KeyEvent& event : binding.events) {
      if (!text.empty()) text += ' ';
      text += event_text(event);
    }
    return text;
  }

  // A binding's items: "+SHIFT 'a' U+00E9 -SHIFT" (a key pressed "+", released "-", named as
  // an event is; printable ASCII text in quotes, other characters as U+XXXX, a lone byte as
  // "byte 0xE9").
  std::string items_text(const Binding& binding) const {
    std::string text;
    for (const BindingItem& item : binding.items) {
      if (!text.empty()) text += ' ';
      if (item.kind == BindingItem::Kind::Press || item.kind == BindingItem::Kind::Release) {
        text += event_text(item.kind == BindingItem::Kind::Press
                               ? key_press(item.virtual_key, item.scan_code)
                               : key_release(item.virtual_key, item.scan_code));
      } else if (item.unit.kind == TextUnit::Kind::LoneByte) {
        text += "byte " + hex(static_cast<std::int32_t>(item.unit.value));
      } else if (item.unit.value >= 0x20 && item.unit.value <= 0x7E) {
        text += "'" + std::string(1, static_cast<char>(item.unit.value)) + "'";
      } else {
        char shown[16];
        std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(item.unit.value));
        text += shown;
      }
    }
    return text;
  }

  // The items stored for `code`, or "(empty slot)".
  std::string stored_items(ChordCode code) const {
    const Binding* binding = table.lookup(code);
    return binding == nullptr ? "(empty slot)" : items_text(*binding);
  }

  // The events stored for `code`, or "(empty slot)".
  std::string stored(ChordCode code) const {
    const Binding* binding = table.lookup(code);
    return binding == nullptr ? "(empty slot)" : binding_text(*binding);
  }

  static std::string hex(std::int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%02x", static_cast<unsigned>(value));
    return buffer;
  }
};

}  // namespace plectrel::testing
