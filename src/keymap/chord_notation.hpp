#pragma once
// A chord code in the keymap's own notation: the thumb field ("0", "SHIFT", "NUM+FUNC") and the
// finger field ("0L00"), written and read. The keymap parser and the simulator's scripts read
// chords with the same functions, so the two cannot drift apart.
#include <algorithm>
#include <array>
#include <cstdint>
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

// Why a field does not name a chord; each reader words its own message.
enum class ChordFieldFault : std::uint8_t {
  UnknownThumbKeyword,   // a piece between "+" that is neither a keyword nor "0" (or is empty)
  RepeatedThumbKeyword,  // a keyword named twice: its bit would carry into the next one's
  FingerFieldLength,     // not four characters
  UnknownFingerLetter,   // a character other than 0, L, M, R
};

// A field read: its bits, or the fault and the piece at fault (the thumb keyword, or the whole
// finger field), which points into the field read.
struct ReadField {
  ChordCode bits = 0;
  std::optional<ChordFieldFault> fault;
  std::string_view piece;
};

// Keywords (upper case) joined by "+"; every piece counts, an empty one too.
ReadField read_thumb_field(std::string_view field);

// Four letters (upper case), finger 1 first.
ReadField read_finger_field(std::string_view field);

}  // namespace plectrel
