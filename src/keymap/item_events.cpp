#include "keymap/item_events.hpp"

#include <array>

#include "base/win32_constants.hpp"

namespace plectrel {
namespace {

// The modifiers a stroke may need, with the shift-state bit that asks for each.
struct StrokeModifier {
  std::uint8_t shift_state_bit;
  std::uint8_t virtual_key;
  std::uint8_t ModifierScanCodes::*scan_code;
};

constexpr std::array<StrokeModifier, 3> kStrokeModifiers{{
    {kNeedsShift, win32::VK_SHIFT, &ModifierScanCodes::shift},
    {kNeedsControl, win32::VK_CONTROL, &ModifierScanCodes::control},
    {kNeedsAlt, win32::VK_MENU, &ModifierScanCodes::alt},
}};

KeyEvent release_of(const KeyEvent& press) {
  KeyEvent release = press;
  release.direction = KeyDirection::Release;
  return release;
}

}  // namespace

std::vector<KeyEvent> key_stroke_events(const KeyStroke& stroke, const ModifierScanCodes& modifiers,
                                        const ScanCodeOf& scan_code_of) {
  std::vector<KeyEvent> presses;
  for (const StrokeModifier& modifier : kStrokeModifiers) {
    if ((stroke.shift_state & modifier.shift_state_bit) == 0) continue;
    presses.push_back(key_press(modifier.virtual_key, modifiers.*modifier.scan_code));
  }
  // The AltGr key has no modifier scan code of its own: its scan code is asked like any key's.
  if (stroke.altgr == AltGr::With) presses.push_back(altgr_press(scan_code_of(win32::VK_RMENU)));
  std::vector<KeyEvent> events = presses;
  const std::int32_t scan_code = scan_code_of(stroke.virtual_key);
  events.push_back(key_press(stroke.virtual_key, scan_code));
  events.push_back(key_release(stroke.virtual_key, scan_code));
  for (const KeyEvent& press : presses) events.push_back(release_of(press));
  return events;
}

void append_item_events(const BindingItem& item, const ModifierScanCodes& modifiers,
                        const ScanCodeOf& scan_code_of, std::vector<KeyEvent>& events) {
  switch (item.kind) {
    case BindingItem::Kind::Press:
      events.push_back(key_press(item.virtual_key, item.scan_code));
      return;
    case BindingItem::Kind::Release:
      events.push_back(key_release(item.virtual_key, item.scan_code));
      return;
    case BindingItem::Kind::Type:
      break;
  }
  if (item.typing.way == TypingWay::UnicodeEvent) {
    events.push_back(unicode_press(item.typing.character));
    events.push_back(unicode_release(item.typing.character));
    return;
  }
  for (const KeyStroke& stroke : item.typing.strokes) {
    const std::vector<KeyEvent> stroke_events = key_stroke_events(stroke, modifiers, scan_code_of);
    events.insert(events.end(), stroke_events.begin(), stroke_events.end());
  }
}

}  // namespace plectrel
