#include "output/typed_key.hpp"

#include <cstdio>

#include "base/character_typing.hpp"
#include "base/win32_constants.hpp"
#include "keymap/key_name_table.hpp"
#include "layout/us_layout.hpp"
#include "layout/us_layout_services.hpp"

namespace plectrel {
namespace {

enum class ModifierKey { None, Shift, Control, Alt };

ModifierKey modifier_key(std::uint8_t vk) {
  switch (vk) {
    case win32::VK_SHIFT:
    case 0xA0:  // left and right Shift
    case 0xA1:
      return ModifierKey::Shift;
    case win32::VK_CONTROL:
    case 0xA2:  // left and right Control
    case 0xA3:
      return ModifierKey::Control;
    case win32::VK_MENU:
    case 0xA4:  // left and right Alt
    case 0xA5:
      return ModifierKey::Alt;
    default:
      return ModifierKey::None;
  }
}

// The numeric keypad's keys type their characters whatever NumLock says when they are
// synthesized by virtual-key code.
char keypad_character(std::uint8_t vk) {
  if (vk >= 0x60 && vk <= 0x69) return static_cast<char>('0' + (vk - 0x60));
  switch (vk) {
    case 0x6A:
      return '*';
    case 0x6B:
      return '+';
    case 0x6D:
      return '-';
    case 0x6E:
      return '.';
    case 0x6F:
      return '/';
    default:
      return 0;
  }
}

bool is_letter_key(std::uint8_t vk) {
  return vk >= 'A' && vk <= 'Z';
}

}  // namespace

KeyTyping::KeyTyping() {
  // Printable characters only: the layout also "types" control characters with Control held.
  for (int vk = 0; vk < 256; ++vk) {
    const auto key = static_cast<std::uint8_t>(vk);
    plain_[key] = us_character_of({key, 0});
    shifted_[key] = us_character_of({key, kNeedsShift});
  }
  UsLayoutOnly layout;
  const KeyNameTable key_names(layout);
  for (const KeyNameRow& row : key_names.rows()) {
    auto& name = names_[static_cast<std::uint8_t>(row.key_code)];
    if (name.empty()) name = row.name;
  }
}

std::optional<TypedKey> KeyTyping::key_event(std::uint8_t virtual_key, KeyDirection direction) {
  const bool down = direction == KeyDirection::Press;
  switch (modifier_key(virtual_key)) {
    case ModifierKey::Shift:
      shift_ = down;
      return std::nullopt;
    case ModifierKey::Control:
      control_ = down;
      return std::nullopt;
    case ModifierKey::Alt:
      alt_ = down;
      return std::nullopt;
    case ModifierKey::None:
      break;
  }
  if (!down) return std::nullopt;
  TypedKey typed;
  typed.shift = shift_;
  typed.control = control_;
  typed.alt = alt_;
  if (virtual_key == win32::VK_CAPITAL) caps_lock_ = !caps_lock_;
  const char c = character_of(virtual_key);
  if (c != 0 && virtual_key != win32::VK_CAPITAL && !control_ && !alt_) {
    typed.character = c;
    return typed;
  }
  typed.kind = TypedKind::Key;
  typed.name = name_of(virtual_key);
  return typed;
}

char KeyTyping::character_of(std::uint8_t vk) const {
  if (const char keypad = keypad_character(vk); keypad != 0) return keypad;
  const bool shifted = is_letter_key(vk) ? shift_ != caps_lock_ : shift_;
  if (shifted && shifted_[vk] != 0) return shifted_[vk];
  return plain_[vk];
}

std::string KeyTyping::name_of(std::uint8_t vk) const {
  if (!names_[vk].empty()) return names_[vk];
  if (plain_[vk] > ' ') {
    const char c = plain_[vk];
    return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (vk == ' ') return "SPACE";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned>(vk));
  return code;
}

}  // namespace plectrel
