#include "keymap/chord_fields.hpp"

#include <string_view>

#include "keymap/chord_notation.hpp"
#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

using keymap_messages::keymap_error;

std::string_view message_for(ChordFieldFault fault) {
  switch (fault) {
    case ChordFieldFault::UnknownThumbKeyword:
      return keymap_messages::kThumbKeywordInvalid;
    case ChordFieldFault::RepeatedThumbKeyword:
      return keymap_messages::kThumbKeywordRepeated;
    case ChordFieldFault::FingerFieldLength:
      return keymap_messages::kFingerFieldLength;
    case ChordFieldFault::UnknownFingerLetter:
      return keymap_messages::kFingerFieldCharacter;
  }
  return keymap_messages::kFingerFieldCharacter;
}

}  // namespace

Result<ChordCode> read_chord_fields(LineCursor& cursor, std::int64_t line_number) {
  const ReadField thumbs = read_thumb_field(cursor.read_field_token());
  if (thumbs.fault) return keymap_error(message_for(*thumbs.fault), line_number, thumbs.piece);
  const ReadField fingers = read_finger_field(cursor.read_field_token());
  if (fingers.fault) return keymap_error(message_for(*fingers.fault), line_number, fingers.piece);
  if (cursor.read_field_token() != "=") {
    return keymap_error(keymap_messages::kEqualSignMissing, line_number);
  }
  return thumbs.bits | fingers.bits;
}

}  // namespace plectrel
