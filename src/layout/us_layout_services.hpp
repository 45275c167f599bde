#pragma once
// The layout half of the input services answered from the US tables, with NumLock reading as
// off: what every portable output (trace, text, the simulator's keymap loading) and the Linux
// default layout share. A character beyond ASCII has no key here, so it is typed the way
// Windows types it on a US keyboard: as a Unicode event. Its AltGr is right Alt.
#include "base/win32_constants.hpp"
#include "layout/us_layout.hpp"
#include "layout/windows_text_typing.hpp"
#include "platform/input_services.hpp"

namespace plectrel {

class UsLayoutQueries : public InputServices {
 public:
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t /*map_type*/) override {
    return us_scan_code(code);
  }
  std::int16_t VkKeyScanA(char character) override { return us_vk_key_scan(character); }
  CharacterTyping type_text_unit(const TextUnit& unit) override {
    return windows_text_unit_typing(unit, *this);
  }
  std::int16_t GetKeyState(std::int32_t /*virtual_key*/) override { return 0; }

  // The US layout has no AltGr key: right Alt is the key that stands for it, as Windows sends it.
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override {
    send_key(static_cast<std::uint8_t>(win32::VK_RMENU), scan_code, direction);
  }
};

// Only the layout: for loading keymaps where nothing is ever typed.
class UsLayoutOnly final : public UsLayoutQueries {
 public:
  void send_key(std::uint8_t, std::uint8_t, KeyDirection) override {}
  void send_unicode(char32_t, KeyDirection) override {}
  void send_pointer_motion(std::int32_t, std::int32_t) override {}
  void send_mouse_button(MouseButton, KeyDirection) override {}
};

}  // namespace plectrel
