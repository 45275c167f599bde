#include "output/text_output.hpp"

#include <cstdio>

#include "base/utf8.hpp"
#include "keymap/key_name_table.hpp"
#include "layout/us_layout.hpp"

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

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;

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

// Terminal columns of a character: two for the wide East Asian ranges and the emoji planes,
// one for the rest.
std::size_t columns_of(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The columns a printed text takes.
std::size_t columns_of(std::string_view text) {
  std::size_t columns = 0;
  while (!text.empty()) {
    const TextUnit unit = decode_text_unit(text);
    columns += columns_of(unit.value);
    text.remove_prefix(unit.length);
  }
  return columns;
}

bool is_letter_key(std::uint8_t vk) {
  return vk >= 'A' && vk <= 'Z';
}

}  // namespace

TextOutput::TextOutput(std::ostream& out) : out_(out) {
  // Printable characters only: the layout also "types" control characters with Control held.
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::int16_t scan = us_vk_key_scan(static_cast<char>(c));
    if (scan == -1) continue;
    const auto vk = static_cast<std::uint8_t>(scan & 0xFF);
    const int modifiers = (scan >> 8) & 0x7;
    if (modifiers == 0 && plain_[vk] == 0) plain_[vk] = static_cast<char>(c);
    if (modifiers == 1 && shifted_[vk] == 0) shifted_[vk] = static_cast<char>(c);
  }
  const KeyNameTable key_names(*this);
  for (const KeyNameRow& row : key_names.rows()) {
    auto& name = names_[static_cast<std::uint8_t>(row.key_code)];
    if (name.empty()) name = row.name;
  }
}

void TextOutput::keybd_event(std::uint8_t virtual_key, std::uint8_t /*scan_code*/,
                             std::uint32_t flags) {
  const bool down = (flags & win32::KEYEVENTF_KEYUP) == 0;
  switch (modifier_key(virtual_key)) {
    case ModifierKey::Shift:
      shift_ = down;
      return;
    case ModifierKey::Control:
      control_ = down;
      return;
    case ModifierKey::Alt:
      alt_ = down;
      return;
    case ModifierKey::None:
      break;
  }
  if (down) key_down(virtual_key);
}

void TextOutput::send_unicode(char32_t character, std::uint32_t flags) {
  if ((flags & win32::KEYEVENTF_KEYUP) == 0) print(utf8_encode(character));
}

void TextOutput::key_down(std::uint8_t virtual_key) {
  if (virtual_key == win32::VK_CAPITAL) {
    caps_lock_ = !caps_lock_;
    return;
  }
  if (control_ || alt_) {
    print(std::string("<") + (control_ ? "CONTROL+" : "") + (alt_ ? "ALT+" : "") +
          name_of(virtual_key) + ">");
    return;
  }
  if (virtual_key == kEnter) {
    out_ << '\n' << std::flush;
    line_.clear();
    return;
  }
  if (virtual_key == kBackspace) {
    erase_last();
    return;
  }
  if (const char c = character_of(virtual_key); c != 0) {
    print(std::string(1, c));
    return;
  }
  print("<" + name_of(virtual_key) + ">");
}

char TextOutput::character_of(std::uint8_t vk) const {
  if (const char keypad = keypad_character(vk); keypad != 0) return keypad;
  const bool shifted = is_letter_key(vk) ? shift_ != caps_lock_ : shift_;
  if (shifted && shifted_[vk] != 0) return shifted_[vk];
  return plain_[vk];
}

std::string TextOutput::name_of(std::uint8_t vk) const {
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

void TextOutput::print(const std::string& text) {
  out_ << text << std::flush;
  line_.push_back(columns_of(text));
}

void TextOutput::erase_last() {
  if (line_.empty()) return;
  const std::size_t width = line_.back();
  line_.pop_back();
  out_ << std::string(width, '\b') << std::string(width, ' ') << std::string(width, '\b')
       << std::flush;
}

}  // namespace plectrel
