#pragma once
// One key press or release, and the ordered list of them that a chord types.
#include <cstdint>
#include <vector>

#include "base/win32_constants.hpp"
#include "keymap/binding_item.hpp"
#include "platform/input_sink.hpp"

namespace plectrel {

struct KeyEvent {
  enum class Kind : std::uint8_t {
    Key,      // a virtual key
    AltGr,    // the AltGr key around a key for its AltGr character, whatever key that is on the
              // system; virtual_key holds Windows' own, right Alt
    Unicode,  // a Unicode character typed without a key, where the layout has none for it
  };
  std::int32_t virtual_key = 0;  // the Windows virtual-key code, bits 0-7
  std::int32_t scan_code = 0;    // the layout's scan code, bits 0-7
  KeyDirection direction = KeyDirection::Press;
  char32_t character = 0;  // of a Unicode event; virtual_key and scan_code are then 0
  Kind kind = Kind::Key;

  bool is_release() const { return direction == KeyDirection::Release; }
  bool is_unicode() const { return kind == Kind::Unicode; }
  bool is_altgr() const { return kind == Kind::AltGr; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

constexpr KeyEvent key_press(std::int32_t virtual_key, std::int32_t scan_code) {
  return {virtual_key, scan_code, KeyDirection::Press};
}
constexpr KeyEvent key_release(std::int32_t virtual_key, std::int32_t scan_code) {
  return {virtual_key, scan_code, KeyDirection::Release};
}

constexpr KeyEvent altgr_press(std::int32_t scan_code) {
  return {win32::VK_RMENU, scan_code, KeyDirection::Press, 0, KeyEvent::Kind::AltGr};
}
constexpr KeyEvent altgr_release(std::int32_t scan_code) {
  return {win32::VK_RMENU, scan_code, KeyDirection::Release, 0, KeyEvent::Kind::AltGr};
}

constexpr KeyEvent unicode_press(char32_t character) {
  return {0, 0, KeyDirection::Press, character, KeyEvent::Kind::Unicode};
}
constexpr KeyEvent unicode_release(char32_t character) {
  return {0, 0, KeyDirection::Release, character, KeyEvent::Kind::Unicode};
}

// What one chord types. A binding may hold no events at all; that is still a binding.
struct Binding {
  // What key output sends, resolved from the items by the parser when the keymap was loaded.
  std::vector<KeyEvent> events;
  // What the keymap line said, in order (see binding_item.hpp). A binding put together from
  // events alone, as tests do, has none.
  std::vector<BindingItem> items = {};
  friend bool operator==(const Binding&, const Binding&) = default;
};

}  // namespace plectrel
