#include "keymap/stroke_events.hpp"

#include <array>

#include "base/win32_constants.hpp"

namespace plectrel {
namespace {

constexpr std::uint8_t kRightAlt = 0xA5;  // VK_RMENU, the AltGr key

// The modifiers a stroke may need, with the shift-state bit that asks for each. The AltGr key
// has no modifier scan code of its own: its scan code is asked like any key's.
struct StrokeModifier {
  std::uint8_t shift_state_bit;
  std::uint8_t virtual_key;
  std::uint8_t ModifierScanCodes::*scan_code;  // null for the AltGr key
};

constexpr std::array<StrokeModifier, 4> kStrokeModifiers{{
    {kNeedsShift, win32::VK_SHIFT, &ModifierScanCodes::shift},
    {kNeedsControl, win32::VK_CONTROL, &ModifierScanCodes::control},
    {kNeedsAlt, win32::VK_MENU, &ModifierScanCodes::alt},
    {kNeedsAltGrKey, kRightAlt, nullptr},
}};

}  // namespace

std::vector<KeyEvent> key_stroke_events(const KeyStroke& stroke, const ModifierScanCodes& modifiers,
                                        const ScanCodeOf& scan_code_of) {
  std::vector<KeyEvent> presses;
  for (const StrokeModifier& modifier : kStrokeModifiers) {
    if ((stroke.shift_state & modifier.shift_state_bit) == 0) continue;
    const std::int32_t scan_code = modifier.scan_code != nullptr
                                       ? modifiers.*modifier.scan_code
                                       : scan_code_of(modifier.virtual_key);
    presses.push_back(key_press(modifier.virtual_key, scan_code));
  }
  std::vector<KeyEvent> events = presses;
  const std::int32_t scan_code = scan_code_of(stroke.virtual_key);
  events.push_back(key_press(stroke.virtual_key, scan_code));
  events.push_back(key_release(stroke.virtual_key, scan_code));
  for (const KeyEvent& press : presses) {
    events.push_back(key_release(press.key_code, press.scan_code));
  }
  return events;
}

}  // namespace plectrel
