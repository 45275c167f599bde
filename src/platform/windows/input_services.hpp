#pragma once
// The system's own input services: each event goes straight to its Win32 function (a key to
// keybd_event, the pointer and its buttons to mouse_event, a Unicode character to SendInput),
// each layout question to the Win32 function of the same name, for the active keyboard layout.
//
// One difference: the ANSI code page of a keymap's lone bytes is the system's own (1252 in
// Western Europe), not the process's. The program's manifest makes the process's ANSI code page
// UTF-8, in which such a byte is no character; a keymap written in the system's 8-bit encoding
// must type what it always typed.
#include "platform/input_services.hpp"

namespace plectrel {

class WindowsInputServices final : public InputServices {
 public:
  WindowsInputServices();

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override;
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override;
  void send_mouse_button(MouseButton button, KeyDirection direction) override;
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) override;
  std::int16_t VkKeyScanA(char character) override;
  std::int16_t VkKeyScanW(char16_t character) override;
  std::u16string MultiByteToWideChar(std::string_view bytes) override;
  // The Windows way, from the answers above (layout/windows_text_typing.hpp).
  CharacterTyping type_text_unit(const TextUnit& unit) override;
  // SendInput of the character's UTF-16 units with KEYEVENTF_UNICODE, in one call, so that the
  // two halves of a character beyond the BMP reach the input stream together.
  // keybd_event of right Alt, the AltGr key on Windows.
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override;
  void send_unicode(char32_t character, KeyDirection direction) override;
  std::int16_t GetKeyState(std::int32_t virtual_key) override;

 private:
  unsigned legacy_code_page_;  // the system's ANSI code page
};

}  // namespace plectrel
