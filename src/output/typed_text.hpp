#pragma once
// What a chord types, written as the learner's aids show it: characters as themselves, a key in
// braces by its keymap name ("{ENTER}", "{SPACE}", "{F10}"), a key pressed with Shift, Control or
// Alt held as "{CONTROL+C}" or "{SHIFT+F10}" (in the order the driver presses them). A capital
// is its character ("H"), Shift being part of it.
#include <string>

#include "base/win32_constants.hpp"
#include "output/typed_key.hpp"
#include "platform/input_sink.hpp"

namespace plectrel {

std::string shown_typed_key(const TypedKey& key);

// A sink that only notes what the key events type, on the US layout.
class TypedTextRecorder final : public InputSink {
 public:
  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override;
  // The US layout has no AltGr key: right Alt is the key it holds.
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override {
    send_key(static_cast<std::uint8_t>(win32::VK_RMENU), scan_code, direction);
  }
  // A character typed without a key is shown as itself, in UTF-8.
  void send_unicode(char32_t character, KeyDirection direction) override;
  void send_pointer_motion(std::int32_t, std::int32_t) override {}
  void send_mouse_button(MouseButton, KeyDirection) override {}

  // Everything typed since the last take, and the recorder empty again; the Shift, CapsLock and
  // other states carry on.
  std::string take();

  // Empty, and the keys' states as at the start.
  void start_afresh() {
    text_.clear();
    typing_.start_afresh();
  }

 private:
  KeyTyping typing_;
  std::string text_;
};

}  // namespace plectrel
