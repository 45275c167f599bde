#include "keymap/chord_fields.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "base/nearest_name.hpp"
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

using keymap_messages::quoted;

std::string explain_thumb_fault(ChordFieldFault fault, std::string_view piece) {
  if (fault == ChordFieldFault::RepeatedThumbKeyword) {
    return quoted(piece) + " is named twice in the thumb field";
  }
  if (piece.empty()) {
    return "empty thumb button name: \"+\" joins two names with nothing else between them";
  }
  if (!read_finger_field(piece).fault) {
    return quoted(piece) + " is a finger field; the thumb field comes before it (\"0 " +
           std::string(piece) + "\")";
  }
  std::vector<std::string_view> names{kNoThumbButton};
  for (const ThumbKeyword& keyword : kThumbKeywords) names.push_back(keyword.name);
  std::string text =
      quoted(piece) + " is not a thumb button (0, SHIFT, NUM, FUNC, CTRL or ALT, joined by \"+\")";
  if (const auto meant = likely_meant(piece, names))
    text += "; did you mean " + quoted(*meant) + "?";
  return text;
}

std::string explain_finger_fault(ChordFieldFault fault, std::string_view field) {
  if (field.empty()) return "the line ends before its finger field";
  std::string text = "finger field " + quoted(field);
  if (fault == ChordFieldFault::FingerFieldLength) {
    return text + " has " + std::to_string(field.size()) +
           " characters; it has one for each of the four fingers: 0, L, M or R";
  }
  for (const char c : field) {
    if (kFingerButtonLetters.find(c) == std::string_view::npos) {
      return text + ": " + quoted(std::string_view(&c, 1)) + " is not 0, L, M or R";
    }
  }
  return text + " is invalid";
}

std::string explain_missing_equals(std::string_view found) {
  if (found.empty()) return "the line ends before its \"=\"";
  if (found.starts_with("=")) {
    return "expected \"=\" after the finger field, found " + quoted(found) +
           ": the \"=\" needs a blank after it";
  }
  return "expected \"=\" after the finger field, found " + quoted(found);
}

}  // namespace

Result<ChordCode> read_chord_fields(LineCursor& cursor, std::int64_t line_number) {
  const ReadField thumbs = read_thumb_field(cursor.read_field_token());
  if (thumbs.fault) {
    return keymap_error(message_for(*thumbs.fault), line_number, thumbs.piece,
                        explain_thumb_fault(*thumbs.fault, thumbs.piece));
  }
  const ReadField fingers = read_finger_field(cursor.read_field_token());
  if (fingers.fault) {
    return keymap_error(message_for(*fingers.fault), line_number, fingers.piece,
                        explain_finger_fault(*fingers.fault, fingers.piece));
  }
  const std::string_view equals = cursor.read_field_token();
  if (equals != "=") {
    return keymap_error(keymap_messages::kEqualSignMissing, line_number, {},
                        explain_missing_equals(equals));
  }
  return thumbs.bits | fingers.bits;
}

}  // namespace plectrel
