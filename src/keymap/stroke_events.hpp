#pragma once
// The key events of one key stroke as a binding stores them: the modifier presses (Shift,
// Control, Alt, the AltGr key, in that order), the key's press and release, the modifier
// releases in the same order. The parser builds text items with it, and the dump and the chart
// recognise text in a binding with it, so both agree on what a character's events are.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/character_typing.hpp"
#include "keymap/key_event.hpp"
#include "keymap/modifier_scan_codes.hpp"

namespace plectrel {

// The scan code the layout gives a virtual key.
using ScanCodeOf = std::function<std::int32_t(std::uint8_t virtual_key)>;

std::vector<KeyEvent> key_stroke_events(const KeyStroke& stroke, const ModifierScanCodes& modifiers,
                                        const ScanCodeOf& scan_code_of);

}  // namespace plectrel
