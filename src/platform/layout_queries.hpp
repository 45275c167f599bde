#pragma once
// What the driver asks of the keyboard layout it types for, with the Windows semantics: the scan
// code of a key, the key of a character, how a unit of keymap text is typed, the lock states.
// The keymap is loaded against these answers; once loaded, nothing on the way of a packet asks.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/character_typing.hpp"
#include "base/utf8.hpp"
#include "base/win32_constants.hpp"

namespace plectrel {

class LayoutQueries {
 public:
  virtual ~LayoutQueries() = default;

  // Scan code of a virtual key in the active layout (map_type is MAPVK_VK_TO_VSC), or 0.
  virtual std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) = 0;

  // Low byte: virtual key typing the character; high byte: 1 Shift, 2 Ctrl, 4 Alt needed.
  // -1 when the layout cannot type it.
  virtual std::int16_t VkKeyScanA(char character) = 0;

  // VkKeyScanA for a UTF-16 character of the active layout. Unless a layout says otherwise, it
  // types no character beyond ASCII.
  virtual std::int16_t VkKeyScanW(char16_t character) {
    return character < 0x80 ? VkKeyScanA(static_cast<char>(character)) : std::int16_t{-1};
  }

  // The UTF-16 text of `bytes` in the ANSI code page (MultiByteToWideChar with CP_ACP and
  // MB_ERR_INVALID_CHARS), or nothing when the code page does not map them. Unless a system
  // says otherwise, there is no code page, and nothing is mapped.
  virtual std::u16string MultiByteToWideChar(std::string_view /*bytes*/) { return {}; }

  // How the layout types one unit of keymap text, asked when the keymap is loaded.
  virtual CharacterTyping type_text_unit(const TextUnit& unit) = 0;

  // Only asked for VK_NUMLOCK: exactly 1 when NumLock is toggled on and its key is up.
  virtual std::int16_t GetKeyState(std::int32_t virtual_key) = 0;

  // Not a Windows service: whether the output has a key for the virtual key at all (a system
  // without one skips the key). --check warns about bindings that use such keys.
  virtual bool can_send_key(std::uint8_t /*virtual_key*/) { return true; }

  // Not a Windows service: the keyboard layout text is typed for and where that choice came
  // from ("de (from /etc/default/keyboard)"), for the start-up messages; empty where the system
  // itself types the characters.
  virtual std::string layout_description() const { return {}; }
};

}  // namespace plectrel
