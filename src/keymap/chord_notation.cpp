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

}  // namespace plectrel
