#include "report/dump.hpp"

#include <vector>

#include "base/counted.hpp"
#include "keymap/chord_notation.hpp"
#include "keymap/item_events.hpp"
#include "keymap/line_items.hpp"
#include "output/event_text.hpp"

namespace plectrel {
namespace {

// The bytes a unit of text was read from: a character as UTF-8, a lone byte as itself.
std::string text_bytes(const TextUnit& unit) {
  if (unit.kind == TextUnit::Kind::LoneByte) return std::string(1, static_cast<char>(unit.value));
  return utf8_encode(unit.value);
}

std::vector<TextUnit> decoded(std::string_view text) {
  std::vector<TextUnit> units;
  for (; !text.empty(); text.remove_prefix(units.back().length)) {
    units.push_back(decode_text_unit(text));
  }
  return units;
}

std::string quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The run's units as text items: one while the bytes read back as the same units. Lone bytes
// from separate items of a line can together spell a UTF-8 character ("\xc3", "\xa9" is no é),
// so there a new item starts. Nothing when `one_item` asks for a single item and it cannot be.
std::optional<std::string> text_items(const std::vector<BindingItem>& run, bool one_item) {
  std::string items;
  std::string text;
  std::vector<TextUnit> units;
  for (const BindingItem& item : run) {
    std::string longer = text + text_bytes(item.unit);
    units.push_back(item.unit);
    if (decoded(longer) != units) {
      if (one_item) return std::nullopt;
      items += quoted(text) + ", ";
      longer = text_bytes(item.unit);
      units = {item.unit};
    }
    text = std::move(longer);
  }
  return items + quoted(text);
}

const KeyNameRow* row_of(const BindingItem& press, const KeyNameTable& key_names) {
  for (const KeyNameRow& row : key_names.rows()) {
    if (row.key_code == press.virtual_key && row.scan_code == press.scan_code) return &row;
  }
  return nullptr;
}

// A key pressed and released: its name when it has one with this scan code, else its code when
// the layout gives the code that scan code, as the parser does for a code item.
std::optional<std::string> key_item(const BindingItem& press, const DumpContext& context) {
  if (const KeyNameRow* row = row_of(press, context.key_names)) return std::string(row->name);
  const auto code = static_cast<std::uint32_t>(press.virtual_key);
  if (code > 0xFF || static_cast<std::int32_t>(context.layout.MapVirtualKeyA(
                         code, win32::MAPVK_VK_TO_VSC)) != press.scan_code) {
    return std::nullopt;
  }
  return std::to_string(code);
}

// Only a key name can be held: "NAME+" for each.
std::optional<std::string> held_names(const std::vector<BindingItem>& held,
                                      const KeyNameTable& key_names) {
  std::string names;
  for (const BindingItem& press : held) {
    const KeyNameRow* row = row_of(press, key_names);
    if (row == nullptr) return std::nullopt;
    names += std::string(row->name) + "+";
  }
  return names;
}

std::optional<std::string> line_item(const LineItem& item, const DumpContext& context) {
  auto held = held_names(item.held, context.key_names);
  if (!held) return std::nullopt;
  auto written = item.kind == LineItem::Kind::Key
                     ? key_item(item.key, context)
                     : text_items(item.text, /*one_item=*/!item.held.empty());
  if (!written) return std::nullopt;
  return *held + *written;
}

// Whether the items give the events: always for a binding the parser made.
bool items_give_events(const Binding& binding, const DumpContext& context) {
  std::vector<KeyEvent> events;
  const ScanCodeOf scan_code_of = [&](std::uint8_t key) {
    return static_cast<std::int32_t>(context.layout.MapVirtualKeyA(key, win32::MAPVK_VK_TO_VSC));
  };
  for (const BindingItem& item : binding.items) {
    append_item_events(item, context.modifiers, scan_code_of, events);
  }
  return events == binding.events;
}

std::string event_list(const Binding& binding) {
  std::string list;
  for (const KeyEvent& event : binding.events) {
    if (!list.empty()) list += ", ";
    list += key_event_text(static_cast<std::uint8_t>(event.virtual_key),
                           static_cast<std::uint8_t>(event.scan_code),
                           keybd_event_flags(event.direction));
  }
  return list;
}

}  // namespace

std::optional<std::string> keymap_items(const Binding& binding, const DumpContext& context) {
  const LineItems line = line_items_of(binding.items);
  if (!line.unread.empty()) return std::nullopt;
  std::string items;
  for (const LineItem& item : line.items) {
    const auto written = line_item(item, context);
    if (!written) return std::nullopt;
    if (!items.empty()) items += ", ";
    items += *written;
  }
  if (!line.held_at_end.empty()) {
    const auto held = held_names(line.held_at_end, context.key_names);
    if (!held) return std::nullopt;
    if (!items.empty()) items += ", ";
    items += *held;
  }
  return items;
}

void dump_chord_table(const ChordTable& table, const DumpContext& context, std::ostream& out) {
  out << "# Chord table as loaded: " << counted(table.bound_count(), "binding") << "\n";
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* binding = table.lookup(code);
    if (binding == nullptr) continue;
    const auto items =
        items_give_events(*binding, context) ? keymap_items(*binding, context) : std::nullopt;
    if (items) {
      out << chord_notation(code) << " =" << (items->empty() ? "" : " ") << *items << "\n";
    } else {
      out << "# " << chord_notation(code)
          << ": no keymap line gives exactly these events: " << event_list(*binding) << "\n";
    }
  }
}

}  // namespace plectrel
