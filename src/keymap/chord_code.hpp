#pragma once
// A chord code names a button combination: four 2-bit finger fields (0 none, 1 L, 2 M, 3 R)
// and five thumb bits. The keymap file and the device's packets use the same layout. Codes are
// signed and compared as signed values; -1 is never a chord.
#include <cstdint>

namespace plectrel {

using ChordCode = std::int32_t;

inline constexpr ChordCode kChordCodeCount = 8192;  // 0 .. 0x1FFF
inline constexpr ChordCode kMaxChordCode = kChordCodeCount - 1;
inline constexpr ChordCode kNoChord = -1;

inline constexpr ChordCode kFingerBits = 0xFF;
inline constexpr ChordCode kThumbShift = 0x100;
inline constexpr ChordCode kThumbNum = 0x200;
inline constexpr ChordCode kThumbFunc = 0x400;
inline constexpr ChordCode kThumbCtrl = 0x800;
inline constexpr ChordCode kThumbAlt = 0x1000;

// Finger i (0..3) occupies bits 2i and 2i+1.
enum class FingerButton : std::int32_t { None = 0, L = 1, M = 2, R = 3 };

constexpr ChordCode finger_bits(int finger, FingerButton button) {
  return static_cast<ChordCode>(button) << (2 * finger);
}

constexpr FingerButton finger_button(ChordCode code, int finger) {
  return static_cast<FingerButton>((code >> (2 * finger)) & 3);
}

constexpr bool is_chord_code(ChordCode code) {
  return code >= 0 && code <= kMaxChordCode;
}

}  // namespace plectrel
