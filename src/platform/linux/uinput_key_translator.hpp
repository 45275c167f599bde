#pragma once
// Turns the driver's key presses and releases (Windows virtual keys), and its AltGr, into the
// Linux key changes the virtual keyboard sends.
//
// Mostly one virtual key is one Linux key, and AltGr is the layout's level-3 key. The exception
// is a keymap line's own Ctrl+Alt held around a key: Windows types that key's AltGr character
// then (CONTROL+ALT+"q" gives @ on a German layout), while XKB needs the AltGr key itself and
// would see Ctrl+Alt+key as a shortcut. So while the driver holds Ctrl and Alt, a key that types an
// ASCII character at the layout's AltGr level goes out with AltGr instead:
//   driver:  Ctrl down, Alt down, Q down,                        Q up, Ctrl up,   Alt up
//   sent:    Ctrl down, Alt down, Alt up, Ctrl up, AltGr down, Q down, Q up, AltGr up
// That is all it is for: text items never need it, as the Linux layout types their AltGr
// characters with AltGr itself.
// Keys without an AltGr character keep Ctrl+Alt (Ctrl+Alt+T stays a shortcut). Only real
// changes are sent: a press of a key that is already down, or a release of one that is up, sends
// nothing, which is also what the kernel would make of it.
#include <linux/input-event-codes.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "platform/input_sink.hpp"
#include "platform/linux/xkb_layout.hpp"

namespace plectrel {

struct KeyChange {
  std::uint16_t linux_key;
  KeyDirection direction;
  friend bool operator==(const KeyChange&, const KeyChange&) = default;
};

// The changes of one press or release, kept in place: a key typed costs no allocation. The most
// one needs is four (Ctrl and Alt let go of, AltGr pressed, the key; or AltGr let go of, Ctrl and
// Alt pressed again, the key).
class KeyChanges {
 public:
  void push_back(const KeyChange& change) { items_[size_++] = change; }
  const KeyChange* begin() const { return items_.data(); }
  const KeyChange* end() const { return items_.data() + size_; }
  std::size_t size() const { return size_; }

 private:
  std::array<KeyChange, 6> items_{};  // room to spare
  std::size_t size_ = 0;
};

class UinputKeyTranslator {
 public:
  explicit UinputKeyTranslator(const KeyboardLayout& layout) : layout_(layout) {}

  // The changes that carry out one press or release of `virtual_key`, in order; none for a
  // virtual key without a Linux key.
  KeyChanges translate(std::uint8_t virtual_key, KeyDirection direction);

  // The change of the layout's level-3 key that carries out one press or release of AltGr; none
  // for a layout without one.
  KeyChanges translate_altgr(KeyDirection direction);

 private:
  void change(std::uint16_t key, KeyDirection direction, KeyChanges& out);
  void press_key(std::uint16_t key, KeyChanges& out);
  void release_ctrl_or_alt(std::uint16_t key, KeyChanges& out);
  bool wants_altgr(std::uint16_t key) const;
  void start_altgr(KeyChanges& out);
  void end_altgr(KeyChanges& out);
  void restore_ctrl_and_alt(KeyChanges& out);

  KeyboardLayout layout_;
  std::bitset<KEY_CNT> sent_down_;  // what the virtual keyboard has down
  bool ctrl_held_ = false;          // what the driver holds
  bool alt_held_ = false;
  bool altgr_active_ = false;         // Ctrl+Alt are standing in as AltGr
  bool level3_pressed_here_ = false;  // AltGr was pressed for that, not by the driver itself
};

}  // namespace plectrel
