#include "layout/windows_text_typing.hpp"

#include <string>
#include <string_view>

namespace plectrel {

CharacterTyping windows_text_unit_typing(const TextUnit& unit, LayoutQueries& layout) {
  if (unit.kind == TextUnit::Kind::LoneByte || unit.value < 0x80) {
    const char byte = static_cast<char>(unit.value);
    CharacterTyping keys = typing_of_key_scan(layout.VkKeyScanA(byte));
    if (keys.way == TypingWay::Keys || unit.kind != TextUnit::Kind::LoneByte) return keys;
    const std::u16string wide = layout.MultiByteToWideChar(std::string_view(&byte, 1));
    const bool one_character = wide.size() == 1 && !is_surrogate(wide[0]);
    if (!one_character || wide[0] == 0) return keys;
    return {TypingWay::UnicodeEvent, {}, wide[0]};
  }
  if (unit.value <= 0xFFFF) {
    CharacterTyping keys = typing_of_key_scan(layout.VkKeyScanW(static_cast<char16_t>(unit.value)));
    if (keys.way == TypingWay::Keys) return keys;
  }
  return {TypingWay::UnicodeEvent, {}, unit.value};
}

}  // namespace plectrel
