#include "sim/character_chords.hpp"

#include <string>

#include "keymap/line_items.hpp"

namespace plectrel::sim {
namespace {

using Strokes = std::vector<std::int16_t>;

// The shift-state bit a held key stands for: only the modifiers a text item's keys are typed
// with count, so that SHIFT+"h" is the stroke of "H".
std::uint8_t modifier_bit(std::int32_t virtual_key) {
  switch (virtual_key) {
    case win32::VK_SHIFT:
      return kNeedsShift;
    case win32::VK_CONTROL:
      return kNeedsControl;
    case win32::VK_MENU:
      return kNeedsAlt;
    default:
      return 0;
  }
}

// The strokes a binding's items type, each key with the modifiers held for it; nothing when
// they are more than strokes (a key held that is no modifier, keys left held, a character
// typed without keys).
std::optional<Strokes> strokes_of(const Binding& binding) {
  const LineItems line = line_items_of(binding.items);
  if (!line.unread.empty() || !line.held_at_end.empty()) return std::nullopt;
  Strokes strokes;
  for (const LineItem& item : line.items) {
    std::uint8_t held = 0;
    for (const BindingItem& press : item.held) {
      const std::uint8_t bit = modifier_bit(press.virtual_key);
      if (bit == 0) return std::nullopt;
      held |= bit;
    }
    if (item.kind == LineItem::Kind::Key) {
      strokes.push_back(key_scan_of({static_cast<std::uint8_t>(item.key.virtual_key), held}));
      continue;
    }
    for (const BindingItem& unit : item.text) {
      if (unit.typing.way != TypingWay::Keys) return std::nullopt;
      for (const KeyStroke& stroke : unit.typing.strokes) {
        // A VkKeyScanA answer has no AltGr key to say it with.
        if (stroke.altgr == AltGr::With) return std::nullopt;
        strokes.push_back(key_scan_of(
            {stroke.virtual_key, static_cast<std::uint8_t>(stroke.shift_state | held)}));
      }
    }
  }
  return strokes;
}

// The named key without modifiers.
std::optional<Strokes> named_key(std::string_view name, const KeyNameTable& key_names) {
  const KeyNameRow* row = key_names.lookup_key_name(name);
  if (row == nullptr) return std::nullopt;
  return Strokes{key_scan_of({static_cast<std::uint8_t>(row->key_code), 0})};
}

// The stroke that types `c`: the keys ENTER, TAB and BACKSPACE for "\n", "\t" and "\b", else
// the layout's key for it.
std::optional<Strokes> stroke_typing(char c, LayoutQueries& layout, const KeyNameTable& key_names) {
  switch (c) {
    case '\n':
      return named_key("ENTER", key_names);
    case '\t':
      return named_key("TAB", key_names);
    case '\b':
      return named_key("BACKSPACE", key_names);
    default:
      break;
  }
  if (c == '\0') return std::nullopt;
  const std::int16_t key_scan = layout.VkKeyScanA(c);
  if (key_scan == -1) return std::nullopt;
  return Strokes{key_scan};
}

// The key that types `c` without Shift when Shift is all the character needs besides it.
std::optional<Strokes> unshifted_stroke(char c, LayoutQueries& layout) {
  if (c == '\0') return std::nullopt;
  const CharacterTyping typing = typing_of_key_scan(layout.VkKeyScanA(c));
  if (typing.way != TypingWay::Keys) return std::nullopt;
  const KeyStroke& stroke = typing.strokes[0];
  if ((stroke.shift_state & (kNeedsShift | kNeedsControl | kNeedsAlt)) != kNeedsShift) {
    return std::nullopt;
  }
  return Strokes{key_scan_of({stroke.virtual_key, 0})};
}

}  // namespace

CharacterChords::CharacterChords(const Keymaps& keymaps, LayoutQueries& layout) {
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    typed_[byte] = stroke_typing(c, layout, keymaps.key_names);
    unshifted_[byte] = unshifted_stroke(c, layout);
  }
  // Codes ascend, and emplace keeps the first: the lowest code wins.
  for (ChordCode code = 1; code <= kMaxChordCode; ++code) {
    const Binding* binding = keymaps.table.lookup(code);
    if (binding == nullptr) continue;
    const std::optional<Strokes> strokes = strokes_of(*binding);
    if (!strokes) continue;
    direct_.emplace(*strokes, code);
    const bool fingers_only = (code & ~kFingerBits) == 0;
    if (fingers_only && keymaps.table.lookup(code | kThumbShift) == nullptr) {
      fallback_.emplace(*strokes, code | kThumbShift);
    }
  }
}

Result<ChordCode> CharacterChords::chord_for(char c) const {
  const auto byte = static_cast<unsigned char>(c);
  if (!typed_[byte]) return Error{"the US layout has no key for it"};
  if (auto direct = direct_.find(*typed_[byte]); direct != direct_.end()) return direct->second;
  if (unshifted_[byte]) {
    if (auto shifted = fallback_.find(*unshifted_[byte]); shifted != fallback_.end()) {
      return shifted->second;
    }
  }
  return Error{"no chord of the keymap types it, by its own binding or through the Shift fallback"};
}

}  // namespace plectrel::sim
