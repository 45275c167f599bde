#pragma once
// How a keyboard layout types one character: the one small answer every layout service gives,
// so that the keymap parser, --check and the outputs need not know how a layout works inside.
#include <cstdint>
#include <vector>

namespace plectrel {

// VkKeyScan's shift-state bits: the modifiers held around a key. AltGr is Ctrl+Alt, as Windows
// reports it.
inline constexpr std::uint8_t kNeedsShift = 0x01;
inline constexpr std::uint8_t kNeedsControl = 0x02;
inline constexpr std::uint8_t kNeedsAlt = 0x04;
inline constexpr std::uint8_t kNeedsAltGr = kNeedsControl | kNeedsAlt;

// The AltGr key itself held around a key: a modifier of its own, where Ctrl+Alt would be a
// shortcut. Windows layouts never ask for it (they report AltGr as Ctrl+Alt); Linux layouts do
// for the characters at their AltGr levels.
enum class AltGr : std::uint8_t { Without, With };

// One key of the layout, pressed and released with the modifiers of `shift_state` held, and
// the AltGr key where `altgr` says so.
struct KeyStroke {
  std::uint8_t virtual_key = 0;
  std::uint8_t shift_state = 0;  // kNeedsShift, kNeedsControl, kNeedsAlt
  AltGr altgr = AltGr::Without;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

enum class TypingWay {
  Cannot,        // the layout has no way to type it
  Keys,          // one key of the layout, with its modifiers
  KeySequence,   // a dead-key or Compose sequence of the layout
  UnicodeEntry,  // the desktop's Unicode entry (Ctrl+Shift+U, hex digits, space), typed as keys
  UnicodeEvent,  // a Unicode character event without any key (Windows: KEYEVENTF_UNICODE)
};

struct CharacterTyping {
  TypingWay way = TypingWay::Cannot;
  std::vector<KeyStroke> strokes;  // in typing order; none for Cannot and UnicodeEvent
  char32_t character = 0;          // UnicodeEvent: the character the event carries
  friend bool operator==(const CharacterTyping&, const CharacterTyping&) = default;
};

// One key as VkKeyScanA answers it: the key in the low byte, the shift state in the high one
// (VkKeyScanA has no AltGr key: a stroke with it has no such answer).
inline std::int16_t key_scan_of(const KeyStroke& stroke) {
  return static_cast<std::int16_t>(stroke.virtual_key | (stroke.shift_state << 8));
}

// The answer of VkKeyScanA/VkKeyScanW: one key, or Cannot for -1.
inline CharacterTyping typing_of_key_scan(std::int16_t key_scan) {
  if (key_scan == -1) return {};
  return {TypingWay::Keys,
          {{static_cast<std::uint8_t>(key_scan & 0xFF), static_cast<std::uint8_t>(key_scan >> 8)}}};
}

}  // namespace plectrel
