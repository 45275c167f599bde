#pragma once
// The keyboard layout the keymap's text items are typed for. On Linux the compositor (or the
// console) turns the keys we send into characters with the user's layout, so to type a
// character we must know which key, and which Shift/AltGr level of it, gives that character in
// the layout: the layout inverted. Without --layout the US layout's answers are used.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/character_typing.hpp"
#include "base/result.hpp"
#include "platform/linux/xkb_library.hpp"

namespace plectrel {

struct KeyboardLayout {
  // VkKeyScanA of every 8-bit character: low byte the virtual key (a US key position, see
  // vk_to_linux_key.hpp), 0x100 Shift, 0x600 (Ctrl+Alt) AltGr; -1 when the layout cannot type
  // the character with one key press.
  std::array<std::int16_t, 256> vk_key_scan{};
  // Linux keys that type a character at their AltGr level (sorted): with Ctrl and Alt held,
  // these keys are sent with AltGr instead, as Windows does for the same VkKeyScanA answer.
  std::vector<std::uint16_t> altgr_keys;
  // The Linux key that selects the AltGr level (KEY_RIGHTALT on most layouts); 0 for none.
  std::uint16_t level3_key = 0;
  // Characters beyond what vk_key_scan holds (all of Unicode but printable ASCII and the control
  // characters): one key at any level, or a dead-key or Compose sequence of the layout.
  std::map<char32_t, CharacterTyping> characters;

  bool is_altgr_key(std::uint16_t linux_key) const;
  // How the layout types `character`: vk_key_scan first (its Ctrl+Alt as AltGr itself where
  // the layout has a level-3 key), then the other characters; Cannot when neither has it.
  CharacterTyping typing_of(char32_t character) const;
};

// The US layout's answers, the same as Windows gives on a US keyboard.
KeyboardLayout us_keyboard_layout();

// The XKB layout `name` ("de", "fr", or with a variant: "de(nodeadkeys)"), from the system's
// XKB data, inverted over all its levels (Shift, AltGr, Shift+AltGr). A character no key gives
// by itself is reached through the Compose table of `compose_locale` (what the desktop applies
// to dead keys and the Compose key): `ü` on us(intl) is dead_diaeresis, then u. The shortest
// sequence wins. An empty locale, or one without a Compose table, leaves dead keys out.
Result<KeyboardLayout> xkb_keyboard_layout(const XkbLibrary& xkb, const std::string& name,
                                           const std::string& compose_locale);

// The same with libxkbcommon (`library_name`) loaded for it and let go of after: an error when
// the library cannot be loaded.
Result<KeyboardLayout> xkb_keyboard_layout(const std::string& name,
                                           const std::string& compose_locale = "en_US.UTF-8",
                                           const std::string& library_name = kXkbLibraryName);

}  // namespace plectrel
