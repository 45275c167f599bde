#include "keymap/chord_notation.hpp"

#include <array>
#include <string_view>

namespace plectrel {
namespace {

struct ThumbKeyword {
  ChordCode bit;
  std::string_view name;
};

// In the order of their bits.
constexpr std::array<ThumbKeyword, 5> kThumbKeywords{{{kThumbShift, "SHIFT"},
                                                      {kThumbNum, "NUM"},
                                                      {kThumbFunc, "FUNC"},
                                                      {kThumbCtrl, "CTRL"},
                                                      {kThumbAlt, "ALT"}}};

}  // namespace

std::string thumb_field(ChordCode code) {
  std::string field;
  for (const auto& keyword : kThumbKeywords) {
    if ((code & keyword.bit) == 0) continue;
    if (!field.empty()) field += '+';
    field += keyword.name;
  }
  return field.empty() ? "0" : field;
}

std::string finger_field(ChordCode code) {
  static constexpr std::string_view kButtonLetters = "0LMR";
  std::string field;
  for (int finger = 0; finger < 4; ++finger) {
    field += kButtonLetters[static_cast<std::size_t>(finger_button(code, finger))];
  }
  return field;
}

std::string chord_notation(ChordCode code) {
  return thumb_field(code) + " " + finger_field(code);
}

}  // namespace plectrel
