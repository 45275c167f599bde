#include "chart/chord_label.hpp"

#include <optional>
#include <string_view>
#include <vector>

#include "base/character_typing.hpp"
#include "base/utf8.hpp"
#include "base/win32_constants.hpp"
#include "chart/key_caption.hpp"
#include "chart/visible_text.hpp"
#include "keymap/line_items.hpp"
#include "layout/us_layout.hpp"

namespace plectrel {
namespace {

constexpr const char* kVisibleSpace = "\u2423";  // an open box, where a space would vanish

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string held_captions(const std::vector<BindingItem>& held) {
  std::vector<std::string> captions;
  for (const BindingItem& press : held) captions.push_back(key_caption(press.virtual_key & 0xFF));
  return joined(captions, "+");
}

// The character a unit of text types. A lone byte is taken as Latin-1, as Linux reads it,
// unless its typing names the character (a Unicode event).
char32_t typed_character(const BindingItem& item) {
  if (item.unit.kind == TextUnit::Kind::LoneByte && item.typing.way == TypingWay::UnicodeEvent) {
    return item.typing.character;
  }
  return item.unit.value;
}

std::string typed_text(const LineItem& item) {
  std::string text;
  for (const BindingItem& unit : item.text) text += utf8_encode(typed_character(unit));
  return text;
}

// The key cap a character is typed with, as a shortcut names it: "C", "Shift+C", "Shift+=".
std::string character_cap(char c) {
  const CharacterTyping typing = typing_of_key_scan(us_vk_key_scan(c));
  if (typing.way != TypingWay::Keys) return std::string(1, c);
  const KeyStroke& stroke = typing.strokes[0];
  const std::string caption = key_caption(stroke.virtual_key);
  return (stroke.shift_state & kNeedsShift) ? "Shift+" + caption : caption;
}

BindingItem character_item(char c) {
  return type_item({TextUnit::Kind::Character, static_cast<char32_t>(c), 1}, {});
}

std::string with_visible_spaces(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == ' ') {
      shown += kVisibleSpace;
    } else {
      shown += c;
    }
  }
  return shown;
}

bool is_plain_text(const LineItem& item) {
  return item.held.empty() && item.kind == LineItem::Kind::Text && typed_text(item) != " ";
}

std::string plain_item_label(const LineItem& item, bool alone) {
  if (item.kind == LineItem::Kind::Key) return key_caption(item.key.virtual_key & 0xFF);
  const std::string text = typed_text(item);
  if (text == " ") return "Space";
  if (alone) return with_visible_spaces(text);
  return "\"" + text + "\"";
}

std::string held_item_label(const LineItem& item) {
  const std::string held = held_captions(item.held);
  if (item.kind == LineItem::Kind::Key)
    return held + "+" + key_caption(item.key.virtual_key & 0xFF);
  const std::string text = typed_text(item);
  if (text.empty()) return held;
  if (text.size() == 1) return held + "+" + character_cap(text[0]);
  return held + "+\"" + text + "\"";
}

std::string unread_label(const BindingItem& item) {
  switch (item.kind) {
    case BindingItem::Kind::Press:
      return key_caption(item.virtual_key & 0xFF) + " down";
    case BindingItem::Kind::Release:
      return key_caption(item.virtual_key & 0xFF) + " up";
    case BindingItem::Kind::Type:
      break;
  }
  return utf8_encode(typed_character(item));
}

// The printable character a key of the binding types on the US layout, with Shift or not; 0
// for none.
char us_character_of_key(std::int32_t virtual_key, std::uint8_t shift_state) {
  if (virtual_key < 0 || virtual_key > 0xFF) return 0;
  return us_character_of({static_cast<std::uint8_t>(virtual_key), shift_state});
}

bool is_shift_alone(const std::vector<BindingItem>& held) {
  return held.size() == 1 && held[0].virtual_key == win32::VK_SHIFT;
}

// Text typed with Shift held around it, as the characters that come out: SHIFT+"b" types "B".
// Nothing when some character is no unshifted key of the US layout with a shifted character.
std::optional<std::vector<BindingItem>> shifted_text(const std::vector<BindingItem>& text) {
  std::vector<BindingItem> shifted;
  for (const BindingItem& unit : text) {
    if (unit.unit.kind != TextUnit::Kind::Character || unit.unit.value > '~') return std::nullopt;
    const CharacterTyping typing =
        typing_of_key_scan(us_vk_key_scan(static_cast<char>(unit.unit.value)));
    if (typing.way != TypingWay::Keys || typing.strokes[0].shift_state != 0 ||
        typing.strokes[0].altgr == AltGr::With) {
      return std::nullopt;
    }
    const char c = us_character_of({typing.strokes[0].virtual_key, kNeedsShift});
    if (c == 0) return std::nullopt;
    shifted.push_back(character_item(c));
  }
  return shifted;
}

// A key pressed and released by itself (or with Shift alone held) that types a character ("65" is
// the A key) shows as that character, text with Shift held as the characters Shift makes of it,
// and text that follows text without keys held between runs on with it: "65+66" is "ab",
// SHIFT+"b" is "B", as they type.
std::vector<LineItem> with_character_keys_as_text(std::vector<LineItem> items) {
  std::vector<LineItem> shown;
  for (LineItem& item : items) {
    const bool shift_alone = is_shift_alone(item.held);
    if ((item.held.empty() || shift_alone) && item.kind == LineItem::Kind::Key) {
      const std::uint8_t shift_state = shift_alone ? kNeedsShift : 0;
      if (const char c = us_character_of_key(item.key.virtual_key, shift_state)) {
        item.kind = LineItem::Kind::Text;
        item.text = {character_item(c)};
        item.held.clear();
      }
    } else if (shift_alone && item.kind == LineItem::Kind::Text) {
      if (auto shifted = shifted_text(item.text)) {
        item.text = std::move(*shifted);
        item.held.clear();
      }
    }
    const bool runs_on = item.held.empty() && item.kind == LineItem::Kind::Text && !shown.empty() &&
                         shown.back().held.empty() && shown.back().kind == LineItem::Kind::Text;
    if (runs_on) {
      shown.back().text.insert(shown.back().text.end(), item.text.begin(), item.text.end());
    } else {
      shown.push_back(std::move(item));
    }
  }
  return shown;
}

bool starts_with_num_lock(const Binding& binding) {
  if (binding.events.empty()) return false;
  const KeyEvent& first = binding.events.front();
  return !first.is_release() && first.virtual_key == win32::VK_NUMLOCK;
}

}  // namespace

// Names for the punctuation characters that are easily told apart only by name: ' and `, . and ,
// - and _ are small marks at a distance.
std::string punctuation_name(char c) {
  static constexpr std::string_view kNames[] = {
      "exclamation",   "quote",        "hash",        "dollar",   "percent",      "ampersand",
      "apostrophe",    "open paren",   "close paren", "asterisk", "plus",         "comma",
      "minus",         "period",       "slash",       "colon",    "semicolon",    "less than",
      "equals",        "greater than", "question",    "at",       "open bracket", "backslash",
      "close bracket", "caret",        "underscore",  "backtick", "open brace",   "bar",
      "close brace",   "tilde"};
  constexpr std::string_view kPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
  const auto at = kPunctuation.find(c);
  return at == std::string_view::npos ? "" : std::string(kNames[at]);
}

ChordLabel chord_label(const Binding& binding) {
  LineItems reading = line_items_of(binding.items);
  reading.items = with_character_keys_as_text(std::move(reading.items));
  const bool single_item =
      reading.items.size() == 1 && reading.held_at_end.empty() && reading.unread.empty();
  std::vector<std::string> parts;
  bool only_text = true;
  for (const LineItem& item : reading.items) {
    parts.push_back(item.held.empty() ? plain_item_label(item, single_item)
                                      : held_item_label(item));
    only_text = only_text && is_plain_text(item);
  }
  if (!reading.held_at_end.empty()) parts.push_back("hold " + held_captions(reading.held_at_end));
  for (const BindingItem& item : reading.unread) parts.push_back(unread_label(item));
  if (!reading.held_at_end.empty() || !reading.unread.empty()) only_text = false;

  if (parts.empty()) return {"nothing", LabelStyle::Keys, ""};
  std::string text = joined(parts, ", ");
  // Key output toggles the NUM latch for a chord whose own binding starts with this press.
  if (starts_with_num_lock(binding)) text += " (latch)";
  const bool one_character = single_item && only_text && text.size() == 1;
  return {visible_text(text), only_text ? LabelStyle::Text : LabelStyle::Keys,
          one_character ? punctuation_name(text[0]) : ""};
}

}  // namespace plectrel
