/*
 * Keeps two views of Ctrl and Alt: what the driver holds and what has been sent, which differ
 * while AltGr stands in for them. The next non-modifier press decides which of the two goes out.
 * Each call returns its own list of changes, and change() alone updates sent_down_ and appends to
 * that list, so the record matches what was handed out.
 */
#include "platform/linux/uinput_key_translator.hpp"

#include "platform/linux/vk_to_linux_key.hpp"

namespace plectrel {

KeyChanges UinputKeyTranslator::translate(std::uint8_t virtual_key, KeyDirection direction) {
  KeyChanges out;
  const std::uint16_t key = linux_key_for_virtual_key(virtual_key);
  if (key == KEY_RESERVED) return out;
  const bool press = direction == KeyDirection::Press;
  // Only the left keys count here: right Ctrl and right Alt go through press_key and never bring
  // AltGr in.
  if (key == KEY_LEFTCTRL || key == KEY_LEFTALT) {
    (key == KEY_LEFTCTRL ? ctrl_held_ : alt_held_) = press;
    if (!press) {
      release_ctrl_or_alt(key, out);
    } else if (!altgr_active_) {
      change(key, KeyDirection::Press, out);
    }
    // A Ctrl or Alt press while AltGr stands in for both waits for the next key press.
    return out;
  }
  if (press) {
    press_key(key, out);
  } else {
    // AltGr stays down after its character's key, so a second such key adds one change, not four.
    change(key, KeyDirection::Release, out);
  }
  return out;
}

KeyChanges UinputKeyTranslator::translate_altgr(KeyDirection direction) {
  KeyChanges out;
  if (layout_.level3_key != 0) change(layout_.level3_key, direction, out);
  return out;
}

void UinputKeyTranslator::change(std::uint16_t key, KeyDirection direction, KeyChanges& out) {
  const bool down = direction == KeyDirection::Press;
  if (sent_down_.test(key) == down) return;
  sent_down_.set(key, down);
  out.push_back({key, direction});
}

void UinputKeyTranslator::press_key(std::uint16_t key, KeyChanges& out) {
  const bool is_modifier = key == KEY_LEFTSHIFT || key == KEY_RIGHTSHIFT || key == KEY_RIGHTCTRL ||
                           key == KEY_RIGHTALT || key == KEY_LEFTMETA || key == KEY_RIGHTMETA;
  // A Shift pressed between Ctrl+Alt and the key must not settle the choice.
  if (!is_modifier) {
    if (wants_altgr(key)) {
      start_altgr(out);
    } else {
      // Q, then T without an AltGr character, under Ctrl+Alt: AltGr up, Ctrl down, Alt down, T
      // down.
      end_altgr(out);
      restore_ctrl_and_alt(out);
    }
  }
  change(key, KeyDirection::Press, out);
}

void UinputKeyTranslator::release_ctrl_or_alt(std::uint16_t key, KeyChanges& out) {
  // Letting go of either ends AltGr; the other one, still held by the driver, is pressed again
  // only if a key that needs it comes before its release.
  end_altgr(out);
  // Adds nothing if start_altgr has already let this key go.
  change(key, KeyDirection::Release, out);
}

bool UinputKeyTranslator::wants_altgr(std::uint16_t key) const {
  return ctrl_held_ && alt_held_ && layout_.level3_key != 0 && layout_.is_altgr_key(key);
}

void UinputKeyTranslator::start_altgr(KeyChanges& out) {
  if (altgr_active_) return;
  change(KEY_LEFTALT, KeyDirection::Release, out);
  change(KEY_LEFTCTRL, KeyDirection::Release, out);
  // Read before the press below sets the bit; a level-3 key already down is left down by
  // end_altgr.
  level3_pressed_here_ = !sent_down_.test(layout_.level3_key);
  change(layout_.level3_key, KeyDirection::Press, out);
  altgr_active_ = true;
}

void UinputKeyTranslator::end_altgr(KeyChanges& out) {
  if (!altgr_active_) return;
  if (level3_pressed_here_) change(layout_.level3_key, KeyDirection::Release, out);
  altgr_active_ = false;
  level3_pressed_here_ = false;
}

void UinputKeyTranslator::restore_ctrl_and_alt(KeyChanges& out) {
  if (ctrl_held_) change(KEY_LEFTCTRL, KeyDirection::Press, out);
  if (alt_held_) change(KEY_LEFTALT, KeyDirection::Press, out);
}

}  // namespace plectrel
