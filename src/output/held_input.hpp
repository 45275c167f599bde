#pragma once
// The keys and mouse buttons the driver holds down: every press it has sent without the release
// that goes with it. A binding may press a key and leave it down (`ENTER+` at the end of its
// line, a sticky `SHIFT+` that a later chord lets go of), and mouse mode keeps a button down for
// a drag; when the driver stops, loses the device or swaps its keymap, whatever is still down
// must be let go of, or the system repeats the key or drags on for ever.
//
// HeldInput wraps the sink the driver types into and notes each press and release
// on its way through, releases sent by later bindings included, so nothing is released twice.
// It allocates nothing and costs a few comparisons per event.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/input_sink.hpp"

namespace plectrel {

// One key or mouse button held down.
struct HeldItem {
  enum class Kind : std::uint8_t { Key, Button };
  Kind kind = Kind::Key;
  std::uint8_t code = 0;       // the virtual key, or the button's index (left, right, middle)
  std::uint8_t scan_code = 0;  // of the key's press, for its release
};

class HeldInput final : public InputSink {
 public:
  explicit HeldInput(InputSink& output) : output_(output) {}

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override;
  // A Unicode character, and the AltGr key around a key of a text item, are typed whole by each
  // binding (a text item is never held), so there is nothing to note.
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override {
    output_.send_altgr(scan_code, direction);
  }
  void send_unicode(char32_t character, KeyDirection direction) override {
    output_.send_unicode(character, direction);
  }
  // Nearly every mouse event: straight through.
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override {
    output_.send_pointer_motion(dx, dy);
  }
  void send_mouse_button(MouseButton button, KeyDirection direction) override;

  // Releases everything held, the latest press first (the reverse of the order of the presses,
  // as a person lets go of Control+Shift+drag), and forgets it.
  void release_all();

  // What is held, in the order of the presses.
  const HeldItem* begin() const { return held_.data(); }
  const HeldItem* end() const { return held_.data() + count_; }
  bool empty() const { return count_ == 0; }

 private:
  static constexpr std::size_t kButtons = 3;
  static constexpr std::size_t kSlots = 256 + kButtons;  // every virtual key and button at once

  static std::size_t slot_of(HeldItem::Kind kind, std::uint8_t code) {
    return kind == HeldItem::Kind::Key ? code : 256 + std::size_t{code};
  }
  void note_press(HeldItem::Kind kind, std::uint8_t code, std::uint8_t scan_code);
  void note_release(HeldItem::Kind kind, std::uint8_t code);

  InputSink& output_;
  std::array<bool, kSlots> down_{};      // by slot: whether it is in held_
  std::array<HeldItem, kSlots> held_{};  // in press order; a key pressed again keeps its place
  std::size_t count_ = 0;
};

}  // namespace plectrel
