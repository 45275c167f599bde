/*
 * Notes what is held down while passing events on to the wrapped sink, using a flag per slot for
 * quick lookup and a list in press order. note_press() and note_release() change both together,
 * and release_all() empties both before it walks the list backwards.
 */
#include "output/held_input.hpp"

namespace plectrel {
void HeldInput::send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) {
  if (direction == KeyDirection::Release) {
    note_release(HeldItem::Kind::Key, virtual_key);
  } else {
    note_press(HeldItem::Kind::Key, virtual_key, scan_code);
  }
  // Forwarded even when the note changed nothing: a repeated press or an unmatched release still
  // reaches the sink.
  output_.send_key(virtual_key, scan_code, direction);
}

void HeldInput::send_mouse_button(MouseButton button, KeyDirection direction) {
  const auto index = static_cast<std::uint8_t>(button);
  if (direction == KeyDirection::Release) {
    note_release(HeldItem::Kind::Button, index);
  } else {
    note_press(HeldItem::Kind::Button, index, 0);
  }
  output_.send_mouse_button(button, direction);
}

void HeldInput::release_all() {
  // Forgotten first, so that the releases going out are not looked up again.
  const std::size_t count = count_;
  count_ = 0;
  down_.fill(false);
  // The index is unsigned, so it is tested before it is lowered; a count of 0 sends nothing.
  for (std::size_t i = count; i-- > 0;) {
    const HeldItem& item = held_[i];
    if (item.kind == HeldItem::Kind::Key) {
      output_.send_key(item.code, item.scan_code, KeyDirection::Release);
    } else {
      output_.send_mouse_button(static_cast<MouseButton>(item.code), KeyDirection::Release);
    }
  }
}

void HeldInput::note_press(HeldItem::Kind kind, std::uint8_t code, std::uint8_t scan_code) {
  bool& down = down_[slot_of(kind, code)];
  if (down) return;  // still down: the system sees one press, and one release lets go of it
  down = true;
  held_[count_++] = HeldItem{kind, code, scan_code};
}

void HeldInput::note_release(HeldItem::Kind kind, std::uint8_t code) {
  bool& down = down_[slot_of(kind, code)];
  if (!down) return;
  down = false;
  // The search needs no bound because a set flag means the item is in the list.
  std::size_t i = 0;
  while (held_[i].kind != kind || held_[i].code != code) ++i;
  // Shifting keeps the press order: releasing A from A, B, C leaves B, C.
  for (; i + 1 < count_; ++i) held_[i] = held_[i + 1];
  --count_;
}

}  // namespace plectrel
