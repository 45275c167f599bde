/*
 * Turns the two text fields of a chord into one code by or-ing together the bits of the buttons
 * they name. parse_chord reads the thumb field first and returns its error without looking at the
 * finger field. Letters are put in upper case for the lookups, while the messages quote the field
 * as it was given.
 */
#include "sim/chord_notation.hpp"

#include <cctype>
#include <string>

#include "keymap/chord_notation.hpp"

namespace plectrel::sim {
namespace {

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

Error not_a_thumb_field(std::string_view field) {
  return Error{"\"" + std::string(field) +
               "\" is not a thumb field (0, or SHIFT, NUM, FUNC, CTRL, ALT joined by +)"};
}

}  // namespace

Result<ChordCode> parse_thumb_field(std::string_view field) {
  const std::string upper = upper_case(field);
  ChordCode code = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = upper.find('+', start);
    // Without a further "+", `plus` is npos and serves as the length, which takes the rest.
    // "SHIFT+NUM" gives 5 characters from 0, then all from 6. The piece is a view into `upper`,
    // which therefore has to live as long as the loop.
    const std::string_view piece =
        std::string_view(upper).substr(start, plus == std::string::npos ? plus : plus - start);
    // The no-button piece adds no bits and may stand beside keywords or be repeated.
    if (piece != kNoThumbButton) {
      const ThumbKeyword* keyword = find_thumb_keyword(piece);
      if (keyword == nullptr) return not_a_thumb_field(field);
      if ((code & keyword->bit) != 0) {
        return Error{std::string(keyword->name) + " is named twice in \"" + std::string(field) +
                     "\""};
      }
      code |= keyword->bit;
    }
    if (plus == std::string::npos) return code;
    start = plus + 1;
  }
}

Result<ChordCode> parse_finger_field(std::string_view field) {
  const Error bad{"\"" + std::string(field) +
                  "\" is not a finger field (four characters of 0, L, M, R)"};
  // Must come before the loop, which indexes four characters unchecked.
  if (field.size() != 4) return bad;
  ChordCode code = 0;
  for (int finger = 0; finger < 4; ++finger) {
    const char letter = static_cast<char>(
        std::toupper(static_cast<unsigned char>(field[static_cast<std::size_t>(finger)])));
    const auto button = finger_button_named(letter);
    if (!button) return bad;
    code |= finger_bits(finger, *button);
  }
  return code;
}

Result<ChordCode> parse_chord(std::string_view thumb_field, std::string_view finger_field) {
  auto thumbs = parse_thumb_field(thumb_field);
  if (!thumbs) return thumbs.error();
  auto fingers = parse_finger_field(finger_field);
  if (!fingers) return fingers.error();
  return thumbs.value() | fingers.value();
}

}  // namespace plectrel::sim
