#pragma once
// A chord code in the keymap's own notation: the thumb field ("0", "SHIFT", "NUM+FUNC") and the
// finger field ("0L00").
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "keymap/chord_code.hpp"

namespace plectrel {

struct ThumbKeyword {
  std::string_view name;
  ChordCode bit;
};

// The thumb keywords, in the order of their bits.
inline constexpr std::array<ThumbKeyword, 5> kThumbKeywords{{{"SHIFT", kThumbShift},
                                                             {"NUM", kThumbNum},
                                                             {"FUNC", kThumbFunc},
                                                             {"CTRL", kThumbCtrl},
                                                             {"ALT", kThumbAlt}}};

// "0" in a thumb field stands for "no thumb button".
inline constexpr std::string_view kNoThumbButton = "0";

// The keyword named exactly `name` (upper case), or nullptr.
inline const ThumbKeyword* find_thumb_keyword(std::string_view name) {
  const auto found = std::find_if(kThumbKeywords.begin(), kThumbKeywords.end(),
                                  [name](const ThumbKeyword& k) { return k.name == name; });
  return found == kThumbKeywords.end() ? nullptr : &*found;
}

// The letters of a finger field, indexed by FingerButton: "0", "L", "M", "R".
inline constexpr std::string_view kFingerButtonLetters = "0LMR";

// The button a finger-field letter (upper case) names, or nothing.
inline std::optional<FingerButton> finger_button_named(char letter) {
  const auto at = kFingerButtonLetters.find(letter);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<FingerButton>(at);
}

std::string thumb_field(ChordCode code);
std::string finger_field(ChordCode code);

// "THUMB FINGERS", as a keymap line begins.
std::string chord_notation(ChordCode code);

}  // namespace plectrel
