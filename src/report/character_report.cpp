/*
 * Turns the record of how each character is typed into report text, one line per character.
 * typed_characters_report names the character, typing_text picks the wording for its way of
 * typing, and key_stroke_text spells out each stroke where there are strokes to show. Names come
 * from the table passed in, and nothing is kept between calls.
 */
#include "report/character_report.hpp"

#include <cstdio>

#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

std::string key_name(std::uint8_t virtual_key, const KeyNameTable& key_names) {
  // Virtual-key codes of digits and capital letters equal their ASCII characters, so these need no
  // table: 0x45 gives "E".
  const bool letter_or_digit =
      (virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z');
  if (letter_or_digit) return std::string(1, static_cast<char>(virtual_key));
  if (virtual_key == ' ') return "SPACE";
  // Only the virtual-key code is compared, so when several names share a code the first row's name
  // is shown.
  for (const KeyNameRow& row : key_names.rows()) {
    if (row.key_code == virtual_key) return std::string(row.name);
  }
  // A one-byte code takes at most "0xFF" and the terminating zero, five bytes of the eight.
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(virtual_key));
  return code;
}

std::string strokes_text(const std::vector<KeyStroke>& strokes, const KeyNameTable& key_names) {
  std::string text;
  for (const KeyStroke& stroke : strokes) {
    if (!text.empty()) text += ", ";
    text += key_stroke_text(stroke, key_names);
  }
  return text;
}

std::string typing_text(const CharacterTyping& typing, const KeyNameTable& key_names) {
  switch (typing.way) {
    case TypingWay::Keys:
      return "key " + strokes_text(typing.strokes, key_names);
    case TypingWay::KeySequence:
      return "dead-key or Compose sequence " + strokes_text(typing.strokes, key_names);
    case TypingWay::UnicodeEntry:
      return "Unicode entry " + strokes_text(typing.strokes, key_names);
    case TypingWay::UnicodeEvent:
      return "Unicode input, no key";
    case TypingWay::Cannot:
      break;
  }
  return "cannot be typed";
}

}  // namespace

std::string key_stroke_text(const KeyStroke& stroke, const KeyNameTable& key_names) {
  std::string text;
  // The modifiers come out in this fixed order, so equal strokes read the same wherever they
  // appear.
  if (stroke.shift_state & kNeedsControl) text += "CONTROL+";
  if (stroke.shift_state & kNeedsShift) text += "SHIFT+";
  if (stroke.shift_state & kNeedsAlt) text += "ALT+";
  if (stroke.altgr == AltGr::With) text += "ALTGR+";
  return text + key_name(stroke.virtual_key, key_names);
}

std::string typed_characters_report(const std::vector<TypedCharacter>& characters,
                                    const KeyNameTable& key_names) {
  std::string report;
  for (const TypedCharacter& character : characters) {
    report += keymap_messages::text_unit_name(character.unit) + ": " +
              typing_text(character.typing, key_names) + "\n";
  }
  return report;
}

}  // namespace plectrel
