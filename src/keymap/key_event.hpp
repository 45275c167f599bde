#pragma once
// One key press or release, and the ordered list of them that a chord types.
#include <cstdint>
#include <vector>

#include "keymap/binding_item.hpp"
#include "platform/input_sink.hpp"

namespace plectrel {

struct KeyEvent {
  std::int32_t virtual_key = 0;  // the Windows virtual-key code, bits 0-7
  std::int32_t scan_code = 0;    // the layout's scan code, bits 0-7
  KeyDirection direction = KeyDirection::Press;
  // Not 0: a Unicode character typed without a key, where the layout has none for it;
  // virtual_key and scan_code are then 0.
  char32_t character = 0;

  bool is_release() const { return direction == KeyDirection::Release; }
  bool is_unicode() const { return character != 0; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

constexpr KeyEvent key_press(std::int32_t virtual_key, std::int32_t scan_code) {
  return {virtual_key, scan_code, KeyDirection::Press};
}
constexpr KeyEvent key_release(std::int32_t virtual_key, std::int32_t scan_code) {
  return {virtual_key, scan_code, KeyDirection::Release};
}

constexpr KeyEvent unicode_press(char32_t character) {
  return {0, 0, KeyDirection::Press, character};
}
constexpr KeyEvent unicode_release(char32_t character) {
  return {0, 0, KeyDirection::Release, character};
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
