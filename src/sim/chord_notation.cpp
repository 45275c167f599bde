#include "sim/chord_notation.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace plectrel::sim {
namespace {

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

constexpr std::array<std::pair<std::string_view, ChordCode>, 6> kThumbKeywords{{
    {"0", 0},
    {"SHIFT", kThumbShift},
    {"NUM", kThumbNum},
    {"FUNC", kThumbFunc},
    {"CTRL", kThumbCtrl},
    {"ALT", kThumbAlt},
}};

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
    const std::string_view piece =
        std::string_view(upper).substr(start, plus == std::string::npos ? plus : plus - start);
    bool known = false;
    for (const auto& [keyword, bit] : kThumbKeywords) {
      if (piece != keyword) continue;
      if ((code & bit) != 0) {
        return Error{std::string(keyword) + " is named twice in \"" + std::string(field) + "\""};
      }
      code |= bit;
      known = true;
    }
    if (!known) return not_a_thumb_field(field);
    if (plus == std::string::npos) return code;
    start = plus + 1;
  }
}

Result<ChordCode> parse_finger_field(std::string_view field) {
  const Error bad{"\"" + std::string(field) +
                  "\" is not a finger field (four characters of 0, L, M, R)"};
  if (field.size() != 4) return bad;
  ChordCode code = 0;
  for (int finger = 0; finger < 4; ++finger) {
    switch (std::toupper(static_cast<unsigned char>(field[static_cast<std::size_t>(finger)]))) {
      case '0':
        break;
      case 'L':
        code |= finger_bits(finger, FingerButton::L);
        break;
      case 'M':
        code |= finger_bits(finger, FingerButton::M);
        break;
      case 'R':
        code |= finger_bits(finger, FingerButton::R);
        break;
      default:
        return bad;
    }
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
