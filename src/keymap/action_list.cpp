#include "keymap/action_list.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/nearest_name.hpp"
#include "base/utf8.hpp"
#include "keymap/item_events.hpp"
#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

using keymap_messages::keymap_error;

// Whether an item leaves the modifiers held before it pressed (a key name directly followed by
// "+" is itself held) or is complete, so that they are released after it.
enum class ItemEnd { Complete, Held };

constexpr std::uint32_t kLargestKeyCode = 0xFF;

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

class ActionListReader {
 public:
  ActionListReader(LineCursor& cursor, std::int64_t line_number, const KeymapContext& context)
      : cursor_(cursor), line_number_(line_number), context_(context) {}

  Result<Binding> read() {
    cursor_.skip_blanks();
    while (!cursor_.at_line_end()) {
      const auto end = read_item();
      if (!end) return end.error();
      if (end.value() == ItemEnd::Complete) {
        const Status released = release_held_modifiers();
        if (!released) return released.error();
      }
      cursor_.skip_blanks();
    }
    return Binding{std::move(events_), std::move(items_)};
  }

 private:
  Result<ItemEnd> read_item() {
    const char first = cursor_.peek();
    if (first == '"') return complete_item(read_text_item());
    if (is_digit(first)) return complete_item(read_code_item());
    return read_key_name_item();
  }

  static Result<ItemEnd> complete_item(const Status& status) {
    if (!status) return status.error();
    return ItemEnd::Complete;
  }

  Status read_text_item() {
    const auto text = read_quoted_text();
    if (!text) return text.error();
    for (std::string_view rest = text.value(); !rest.empty();) {
      const TextUnit unit = decode_text_unit(rest);
      const Status typed = append_character(unit);
      if (!typed) return typed;
      rest.remove_prefix(unit.length);
    }
    return step_over_separator(keymap_messages::kStringArgumentInvalid,
                               "the text " + keymap_messages::quoted(text.value()));
  }

  // The text between the quote under the cursor and the next unescaped quote, escapes resolved.
  // A line feed is text here: only the end of the line's characters leaves the quote open.
  Result<std::string> read_quoted_text() {
    std::string text;
    cursor_.advance();
    while (!cursor_.at_end()) {
      char c = cursor_.peek();
      cursor_.advance();
      if (c == '"') return text;
      if (c == '\\') {
        if (cursor_.at_end()) break;
        c = cursor_.peek();
        cursor_.advance();
      }
      text += c;
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return error(keymap_messages::kMissingClosingQuote, {},
                 "the text item that begins \"" + text + " has no closing quote");
  }

  // The events that type one unit of text the way the layout says: its keys, each wrapped in
  // the modifiers it needs, or a Unicode character event.
  Status append_character(const TextUnit& unit) {
    const CharacterTyping typing = context_.layout.type_text_unit(unit);
    note_typed_character(unit, typing);
    if (typing.way == TypingWay::Cannot) {
      const std::string name = keymap_messages::text_unit_name(unit);
      const std::string explained =
          (unit.kind == TextUnit::Kind::LoneByte ? name + ", which is no UTF-8 character,"
                                                 : "character " + name) +
          " cannot be typed with this layout";
      // Start-up keeps its one text for every such character; --check names it.
      return error(keymap_messages::kCharacterCannotBeTyped, {}, explained);
    }
    if (!add(type_item(unit, typing))) return too_many_events();
    return ok_status();
  }

  void note_typed_character(const TextUnit& unit, const CharacterTyping& typing) {
    if (context_.typed_characters == nullptr) return;
    // ASCII types as it always has; what cannot be typed has its own message.
    if (unit.kind == TextUnit::Kind::Character && unit.value < 0x80) return;
    if (typing.way == TypingWay::Cannot) return;
    auto& noted = *context_.typed_characters;
    const bool known = std::any_of(noted.begin(), noted.end(), [&](const TypedCharacter& c) {
      return c.unit.kind == unit.kind && c.unit.value == unit.value;
    });
    if (!known) noted.push_back({unit, typing});
  }

  // A decimal virtual-key code. Larger numbers would reach into the release flag, so they are
  // refused, however many digits they have.
  Status read_code_item() {
    std::string digits;
    const std::uint32_t value = read_number(digits);
    if (value > kLargestKeyCode) {
      return error(keymap_messages::kNumberArgumentInvalid, {},
                   "virtual-key code " + digits + " is above 255");
    }
    if (!append_keystroke(static_cast<std::int32_t>(value), scan_code_of(value))) {
      return too_many_events();
    }
    return step_over_separator(keymap_messages::kNumberArgumentInvalid, "the number " + digits);
  }

  // The digit run under the cursor. A value above kLargestKeyCode stays above it, but no higher,
  // so that no run of digits can overflow.
  std::uint32_t read_number(std::string& digits) {
    std::uint32_t value = 0;
    while (!cursor_.at_end() && is_digit(cursor_.peek())) {
      digits += cursor_.peek();
      const auto digit = static_cast<std::uint32_t>(cursor_.peek() - '0');
      value = std::min(value * 10 + digit, kLargestKeyCode + 1);
      cursor_.advance();
    }
    return value;
  }

  // After a text or code item (`item`, as --check names it): blanks, then a comma or "+" (both
  // only separate), or the end of the line. Anything else is reported with `message`.
  Status step_over_separator(std::string_view message, std::string_view item) {
    cursor_.skip_blanks();
    if (cursor_.at_line_end()) return ok_status();
    const char c = cursor_.peek();
    if (c != ',' && c != '+') {
      return error(message, {}, keymap_messages::explain_after_item(item, c));
    }
    cursor_.advance();
    return ok_status();
  }

  // A name from the key-name table. Only a comma or "+" directly after the name separates; after
  // a blank, one starts a new item (an empty name, refused).
  Result<ItemEnd> read_key_name_item() {
    const std::string_view token = cursor_.read_key_name_token();
    const char ended_by = cursor_.at_line_end() ? '\n' : cursor_.peek();
    if (!cursor_.at_line_end()) cursor_.advance();
    cursor_.skip_blanks();
    const KeyNameRow* row = context_.key_names.lookup_key_name(token);
    if (row == nullptr) {
      return error(keymap_messages::kInvalidKeyword, token,
                   keymap_messages::explain_unknown_key_name(token, nearest_key_name(token)));
    }
    if (ended_by == '+') {
      if (!add(press_item(row->key_code, row->scan_code)) ||
          !hold(key_press(row->key_code, row->scan_code))) {
        return too_many_events();
      }
      return ItemEnd::Held;
    }
    if (!append_keystroke(row->key_code, row->scan_code)) return too_many_events();
    return ItemEnd::Complete;
  }

  // Releases the held modifiers in the order they were pressed.
  Status release_held_modifiers() {
    for (const KeyEvent& press : held_) {
      if (!add(release_item(press.virtual_key, press.scan_code))) return too_many_events();
    }
    held_.clear();
    return ok_status();
  }

  std::int32_t scan_code_of(std::uint32_t virtual_key) {
    return static_cast<std::int32_t>(
        context_.layout.MapVirtualKeyA(virtual_key, win32::MAPVK_VK_TO_VSC));
  }

  [[nodiscard]] bool append_keystroke(std::int32_t virtual_key, std::int32_t scan_code) {
    return add(press_item(virtual_key, scan_code)) && add(release_item(virtual_key, scan_code));
  }

  // Keeps the item and resolves it to its events at once, so that a line over the limit is
  // refused at the item that takes it there, whatever follows.
  [[nodiscard]] bool add(BindingItem item) {
    append_item_events(
        item, context_.modifiers, [&](std::uint8_t key) { return scan_code_of(key); }, events_);
    items_.push_back(std::move(item));
    return events_.size() <= kMaxLineKeyEvents;
  }

  [[nodiscard]] bool hold(KeyEvent event) {
    if (held_.size() == kMaxLineKeyEvents) return false;
    held_.push_back(event);
    return true;
  }

  std::string_view nearest_key_name(std::string_view token) const {
    if (const std::string_view meant = key_name_for_alias(token); !meant.empty()) return meant;
    std::vector<std::string_view> names;
    for (const KeyNameRow& row : context_.key_names.rows()) names.push_back(row.name);
    return likely_meant(token, names).value_or(std::string_view{});
  }

  Error error(std::string_view message, std::string_view shown = {},
              std::string explained = {}) const {
    return keymap_error(message, line_number_, shown, std::move(explained));
  }
  Error too_many_events() const {
    return error(keymap_messages::kTooManyKeyEvents, {},
                 "the line makes more than " + std::to_string(kMaxLineKeyEvents) + " key events");
  }

  LineCursor& cursor_;
  const std::int64_t line_number_;
  const KeymapContext& context_;
  std::vector<KeyEvent> events_;
  std::vector<BindingItem> items_;
  std::vector<KeyEvent> held_;
};

}  // namespace

Result<Binding> read_action_list(LineCursor& cursor, std::int64_t line_number,
                                 const KeymapContext& context) {
  return ActionListReader(cursor, line_number, context).read();
}

}  // namespace plectrel
