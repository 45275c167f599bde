#include "output/typed_text.hpp"

#include "base/utf8.hpp"

namespace plectrel {

std::string shown_typed_key(const TypedKey& key) {
  if (key.kind == TypedKind::Character) {
    // A space would vanish at the end of a line.
    return key.character == ' ' ? "{SPACE}" : std::string(1, key.character);
  }
  std::string shown = "{";
  if (key.shift) shown += "SHIFT+";
  if (key.control) shown += "CONTROL+";
  if (key.alt) shown += "ALT+";
  return shown + key.name + "}";
}

void TypedTextRecorder::send_key(std::uint8_t virtual_key, std::uint8_t /*scan_code*/,
                                 KeyDirection direction) {
  if (auto typed = typing_.key_event(virtual_key, direction)) text_ += shown_typed_key(*typed);
}

void TypedTextRecorder::send_unicode(char32_t character, KeyDirection direction) {
  if (direction == KeyDirection::Press) text_ += utf8_encode(character);
}

std::string TypedTextRecorder::take() {
  std::string text = std::move(text_);
  text_.clear();
  return text;
}

}  // namespace plectrel
