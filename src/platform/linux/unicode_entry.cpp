#include "platform/linux/unicode_entry.hpp"

#include <cstdio>

namespace plectrel {
namespace {

// The one key, without AltGr, that types `c` on the layout.
bool plain_stroke(char c, const KeyboardLayout& layout, KeyStroke& stroke) {
  const CharacterTyping typing = layout.typing_of(static_cast<unsigned char>(c));
  if (typing.way != TypingWay::Keys || (typing.strokes[0].shift_state & kNeedsAltGr) != 0 ||
      typing.strokes[0].altgr == AltGr::With) {
    return false;
  }
  stroke = typing.strokes[0];
  return true;
}

}  // namespace

CharacterTyping unicode_entry_typing(char32_t character, const KeyboardLayout& layout) {
  KeyStroke stroke;
  if (!plain_stroke('u', layout, stroke)) return {};
  CharacterTyping typing{TypingWay::UnicodeEntry, {}};
  // The entry starts on U with Ctrl and Shift, whatever Shift alone does to the key.
  typing.strokes.push_back({stroke.virtual_key, kNeedsControl | kNeedsShift});
  char digits[12];
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(character));
  for (const char* digit = digits; *digit != '\0'; ++digit) {
    if (!plain_stroke(*digit, layout, stroke)) return {};
    typing.strokes.push_back(stroke);
  }
  if (!plain_stroke(' ', layout, stroke)) return {};
  typing.strokes.push_back(stroke);
  return typing;
}

}  // namespace plectrel
