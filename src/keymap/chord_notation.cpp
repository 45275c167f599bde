#include "keymap/chord_notation.hpp"

namespace plectrel {

std::string thumb_field(ChordCode code) {
  std::string field;
  for (const auto& keyword : kThumbKeywords) {
    if ((code & keyword.bit) == 0) continue;
    if (!field.empty()) field += '+';
    field += keyword.name;
  }
  return field.empty() ? std::string(kNoThumbButton) : field;
}

std::string finger_field(ChordCode code) {
  std::string field;
  for (int finger = 0; finger < 4; ++finger) {
    field += kFingerButtonLetters[static_cast<std::size_t>(finger_button(code, finger))];
  }
  return field;
}

std::string chord_notation(ChordCode code) {
  return thumb_field(code) + " " + finger_field(code);
}

ReadField read_thumb_field(std::string_view field) {
  ReadField read;
  while (true) {
    const std::size_t plus = field.find('+');
    const std::string_view piece = field.substr(0, plus);
    if (piece != kNoThumbButton) {
      const ThumbKeyword* keyword = find_thumb_keyword(piece);
      if (keyword == nullptr) return {read.bits, ChordFieldFault::UnknownThumbKeyword, piece};
      if ((read.bits & keyword->bit) != 0) {
        return {read.bits, ChordFieldFault::RepeatedThumbKeyword, piece};
      }
      read.bits |= keyword->bit;
    }
    if (plus == std::string_view::npos) return read;
    field.remove_prefix(plus + 1);
  }
}

ReadField read_finger_field(std::string_view field) {
  constexpr std::size_t kFingerCount = 4;
  if (field.size() != kFingerCount) return {0, ChordFieldFault::FingerFieldLength, field};
  ReadField read;
  for (std::size_t finger = 0; finger < kFingerCount; ++finger) {
    const auto button = finger_button_named(field[finger]);
    if (!button) return {0, ChordFieldFault::UnknownFingerLetter, field};
    read.bits |= finger_bits(static_cast<int>(finger), *button);
  }
  return read;
}

}  // namespace plectrel
