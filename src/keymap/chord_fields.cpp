#include "keymap/chord_fields.hpp"

#include <string_view>

#include "keymap/chord_notation.hpp"
#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

using keymap_messages::keymap_error;

// A keyword named twice is refused rather than added twice: its bit would carry into the next
// keyword's bit, or beyond the last chord code.
Result<ChordCode> add_thumb_piece(ChordCode code, std::string_view piece, int line_number) {
  if (piece == kNoThumbButton) return code;
  const ThumbKeyword* keyword = find_thumb_keyword(piece);
  if (keyword == nullptr) {
    return keymap_error(keymap_messages::kThumbKeywordInvalid, line_number, piece);
  }
  if ((code & keyword->bit) != 0) {
    return keymap_error(keymap_messages::kThumbKeywordRepeated, line_number, piece);
  }
  return code | keyword->bit;
}

// Keywords joined by "+"; every piece counts, an empty one too.
Result<ChordCode> thumb_field_code(std::string_view token, int line_number) {
  ChordCode code = 0;
  while (true) {
    const std::size_t plus = token.find('+');
    auto added = add_thumb_piece(code, token.substr(0, plus), line_number);
    if (!added) return added;
    code = added.value();
    if (plus == std::string_view::npos) return code;
    token.remove_prefix(plus + 1);
  }
}

constexpr std::size_t kFingerCount = 4;

Result<ChordCode> finger_field_code(std::string_view token, int line_number) {
  if (token.size() != kFingerCount) {
    return keymap_error(keymap_messages::kFingerFieldLength, line_number, token);
  }
  ChordCode code = 0;
  for (std::size_t finger = 0; finger < kFingerCount; ++finger) {
    const auto button = finger_button_named(token[finger]);
    if (!button) return keymap_error(keymap_messages::kFingerFieldCharacter, line_number, token);
    code |= finger_bits(static_cast<int>(finger), *button);
  }
  return code;
}

}  // namespace

Result<ChordCode> read_chord_fields(LineCursor& cursor, int line_number) {
  const auto thumbs = thumb_field_code(cursor.read_field_token(), line_number);
  if (!thumbs) return thumbs;
  const auto fingers = finger_field_code(cursor.read_field_token(), line_number);
  if (!fingers) return fingers;
  if (cursor.read_field_token() != "=") {
    return keymap_error(keymap_messages::kEqualSignMissing, line_number);
  }
  return thumbs.value() | fingers.value();
}

}  // namespace plectrel
