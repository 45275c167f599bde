/*
 * Prints a loaded chord table as keymap lines, each proved by parsing it again. For every bound
 * chord the stored events are read back into items, the items are spelled as names, codes and
 * quoted text, and the finished line goes through the keymap parser into a scratch table. Only
 * when the scratch binding equals the original is the line printed as it is; otherwise a "#" line
 * lists the raw events.
 */
#include "app/dump.hpp"

#include <cstdio>
#include <sstream>

#include "keymap/chord_notation.hpp"
#include "keymap/keymap_parser.hpp"

namespace plectrel {
namespace {

std::string quoted_text(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Both codes must match, and the first matching row in table order gives the name. The result
// points into the table's rows.
const KeyNameRow* row_of(const KeyEvent& press, const KeyNameTable& key_names) {
  for (const KeyNameRow& row : key_names.rows()) {
    if (row.key_code == press.key_code && row.scan_code == press.scan_code) return &row;
  }
  return nullptr;
}

// A key pressed and released: its name when it has one (the parser gives a named key the same
// scan code as a code item), else its code.
std::string key_item(const KeyEvent& press, const KeyNameTable& key_names) {
  if (const KeyNameRow* row = row_of(press, key_names)) return std::string(row->name);
  return std::to_string(press.key_code);
}

// Unlike key_item, this has no fallback to a number: one held key without a name makes the whole
// binding impossible to spell. An empty list gives an empty string, not nullopt.
std::optional<std::string> held_names(const std::vector<KeyEvent>& held,
                                      const KeyNameTable& key_names) {
  std::string names;
  for (const KeyEvent& press : held) {
    const KeyNameRow* row = row_of(press, key_names);
    if (row == nullptr) return std::nullopt;
    names += std::string(row->name) + "+";
  }
  return names;
}

std::string event_list(const Binding& binding) {
  std::string list;
  for (const KeyEvent& event : binding.events) {
    char text[32];
    // The masks keep each code to two hex digits, so the longest piece, ", key down 0xff 0xff", is
    // 20 characters and fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "%skey %s 0x%02x 0x%02x", list.empty() ? "" : ", ",
                  event.is_release() ? "up" : "down", event.key_code & 0xFF,
                  event.scan_code & 0xFF);
    list += text;
  }
  return list;
}

// Reads the line back with the parser itself: the only proof that it gives the same binding.
class LineCheck {
 public:
  explicit LineCheck(const DumpContext& context)
      : context_{scratch_, context.key_names, context.modifiers, context.layout, discarded_} {}

  bool gives(const std::string& line, ChordCode code, const Binding& binding) {
    // The parser takes a string it may change, so it gets a copy; the caller still prints the
    // original.
    std::string parsed = line;
    // The scratch table is not cleared between lines. Requiring the same code first means the
    // lookup below finds what this line stored, not something left by an earlier one.
    if (parse_keymap_line(parsed, 1, context_) != code) return false;
    const Binding* stored = scratch_.lookup(code);
    return stored != nullptr && *stored == binding;
  }

 private:
  ChordTable scratch_;
  std::ostringstream discarded_;
  // Declared last because members are built in declaration order, and this one is initialized from
  // the two above.
  KeymapContext context_;
};

}  // namespace

// Gives nullopt when the events cannot be spelled, but an empty string for a binding without
// items. If CTRL is a held key's name, pressing key 67 without a name gives "CTRL+67", and CTRL
// still held at the end adds a last item "CTRL+".
std::optional<std::string> keymap_items(const BindingReading& reading,
                                        const KeyNameTable& key_names) {
  if (!reading.unread.empty()) return std::nullopt;
  std::string items;
  for (const BindingItem& item : reading.items) {
    auto held = held_names(item.held, key_names);
    if (!held) return std::nullopt;
    if (!items.empty()) items += ", ";
    items += *held;
    items += item.kind == ItemKind::Text ? quoted_text(item.text) : key_item(item.key, key_names);
  }
  if (!reading.held_at_end.empty()) {
    auto held = held_names(reading.held_at_end, key_names);
    if (!held) return std::nullopt;
    if (!items.empty()) items += ", ";
    items += *held;
  }
  return items;
}

void dump_chord_table(const ChordTable& table, const DumpContext& context, std::ostream& out) {
  const LayoutQueries layout{[&](char c) { return context.layout.VkKeyScanA(c); },
                             [&](std::uint32_t key) {
                               return context.layout.MapVirtualKeyA(key, win32::MAPVK_VK_TO_VSC);
                             }};
  const ItemVocabulary vocabulary =
      make_item_vocabulary(layout, context.modifiers, context.key_names, ScanCodes::Compared);
  LineCheck check(context);

  out << "# Chord table as loaded: " << table.bound_count() << " bindings\n";
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* binding = table.lookup(code);
    if (binding == nullptr) continue;
    const auto items = keymap_items(read_binding(*binding, vocabulary), context.key_names);
    std::string line = chord_notation(code) + " =";
    if (items && !items->empty()) line += " " + *items;
    // An empty item list is checked too, as a line ending in "=".
    if (items && check.gives(line, code, *binding)) {
      out << line << "\n";
    } else {
      out << "# " << chord_notation(code)
          << ": no keymap line gives exactly these events: " << event_list(*binding) << "\n";
    }
  }
}

}  // namespace plectrel
