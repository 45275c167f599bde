#include "chart/chord_label.hpp"

#include <string_view>
#include <vector>

#include "base/character_typing.hpp"
#include "chart/key_caption.hpp"
#include "layout/us_layout.hpp"

namespace plectrel {
namespace {

constexpr std::int32_t kNumLockKey = 0x90;
constexpr const char* kVisibleSpace = "\u2423";  // an open box, where a space would vanish

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string held_captions(const std::vector<KeyEvent>& held) {
  std::vector<std::string> captions;
  for (const KeyEvent& press : held) captions.push_back(key_caption(press.key_code & 0xFF));
  return joined(captions, "+");
}

// The key cap a character is typed with, as a shortcut names it: "C", "Shift+C", "Shift+=".
std::string character_cap(char c) {
  const CharacterTyping typing = typing_of_key_scan(us_vk_key_scan(c));
  if (typing.way != TypingWay::Keys) return std::string(1, c);
  const KeyStroke& stroke = typing.strokes[0];
  const std::string caption = key_caption(stroke.virtual_key);
  return (stroke.shift_state & kNeedsShift) ? "Shift+" + caption : caption;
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

bool is_plain_text(const BindingItem& item) {
  return item.held.empty() && item.kind == ItemKind::Text && item.text != " ";
}

std::string plain_item_label(const BindingItem& item, bool alone) {
  if (item.kind == ItemKind::Key) return key_caption(item.key.key_code & 0xFF);
  if (item.text == " ") return "Space";
  if (alone) return with_visible_spaces(item.text);
  return "\"" + item.text + "\"";
}

std::string held_item_label(const BindingItem& item) {
  const std::string held = held_captions(item.held);
  if (item.kind == ItemKind::Key) return held + "+" + key_caption(item.key.key_code & 0xFF);
  if (item.text.empty()) return held;
  if (item.text.size() == 1) return held + "+" + character_cap(item.text[0]);
  return held + "+\"" + item.text + "\"";
}

std::string unread_label(const KeyEvent& event) {
  return key_caption(event.key_code & 0xFF) + (event.is_release() ? " up" : " down");
}

bool starts_with_num_lock(const Binding& binding) {
  return !binding.events.empty() && binding.events.front().key_code == kNumLockKey;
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

ChordLabel chord_label(const Binding& binding, const BindingReading& reading) {
  const bool single_item =
      reading.items.size() == 1 && reading.held_at_end.empty() && reading.unread.empty();
  std::vector<std::string> parts;
  bool only_text = true;
  for (const BindingItem& item : reading.items) {
    parts.push_back(item.held.empty() ? plain_item_label(item, single_item)
                                      : held_item_label(item));
    only_text = only_text && is_plain_text(item);
  }
  if (!reading.held_at_end.empty()) parts.push_back("hold " + held_captions(reading.held_at_end));
  for (const KeyEvent& event : reading.unread) parts.push_back(unread_label(event));
  if (!reading.held_at_end.empty() || !reading.unread.empty()) only_text = false;

  if (parts.empty()) return {"nothing", LabelStyle::Keys, ""};
  std::string text = joined(parts, ", ");
  // Key output toggles the NUM latch for a chord whose own binding starts with this press.
  if (starts_with_num_lock(binding)) text += " (latch)";
  const bool one_character = single_item && only_text && text.size() == 1;
  return {text, only_text ? LabelStyle::Text : LabelStyle::Keys,
          one_character ? punctuation_name(text[0]) : ""};
}

}  // namespace plectrel
