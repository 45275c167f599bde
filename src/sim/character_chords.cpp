#include "sim/character_chords.hpp"

#include <sstream>
#include <string>

#include "keymap/keymap_parser.hpp"

namespace plectrel::sim {
namespace {

using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;

Events events_of(const Binding& binding) {
  Events events;
  for (const KeyEvent& event : binding.events) events.emplace_back(event.key_code, event.scan_code);
  return events;
}

// The events the keymap parser stores for `items`, the right-hand side of a keymap line.
std::optional<Events> events_of_items(const std::string& items, const Keymaps& keymaps,
                                      InputServices& layout) {
  ChordTable scratch;
  std::ostringstream messages;
  KeymapContext context{scratch, keymaps.key_names, keymaps.modifiers, layout, messages};
  std::string line = "0 L000 = " + items + "\n";
  const ChordCode code = parse_keymap_line(line, 1, context);
  if (code < 0) return std::nullopt;
  return events_of(*scratch.lookup(code));
}

// The keymap item that types `c`: a key name for Enter, Tab and Backspace, else a text item.
std::optional<std::string> item_typing(char c, InputServices& layout) {
  switch (c) {
    case '\n':
      return "ENTER";
    case '\t':
      return "TAB";
    case '\b':
      return "BACKSPACE";
    default:
      break;
  }
  if (c == '\0' || layout.VkKeyScanA(c) == -1) return std::nullopt;
  if (c == '"' || c == '\\') return std::string("\"\\") + c + "\"";
  return std::string("\"") + c + "\"";
}

// The code item of the key that types `c` when Shift is all the character needs besides it.
std::optional<std::string> unshifted_item(char c, InputServices& layout) {
  if (c == '\0') return std::nullopt;
  const CharacterTyping typing = typing_of_key_scan(layout.VkKeyScanA(c));
  if (typing.way != TypingWay::Keys) return std::nullopt;
  const KeyStroke& stroke = typing.strokes[0];
  if ((stroke.shift_state & (kNeedsShift | kNeedsControl | kNeedsAlt)) != kNeedsShift) {
    return std::nullopt;
  }
  return std::to_string(stroke.virtual_key);
}

}  // namespace

CharacterChords::CharacterChords(const Keymaps& keymaps, InputServices& layout) {
  for (int byte = 1; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (auto item = item_typing(c, layout)) typed_[byte] = events_of_items(*item, keymaps, layout);
    if (auto item = unshifted_item(c, layout)) {
      unshifted_[byte] = events_of_items(*item, keymaps, layout);
    }
  }
  // Codes ascend, and emplace keeps the first: the lowest code wins.
  for (ChordCode code = 1; code <= kMaxChordCode; ++code) {
    const Binding* binding = keymaps.table.lookup(code);
    if (binding == nullptr) continue;
    direct_.emplace(events_of(*binding), code);
    const bool fingers_only = (code & ~kFingerBits) == 0;
    if (fingers_only && keymaps.table.lookup(code | kThumbShift) == nullptr) {
      fallback_.emplace(events_of(*binding), code | kThumbShift);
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
