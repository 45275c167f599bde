/*
 * Hands events and layout questions to Win32 and keeps no record of what was sent. The one piece
 * of state is the code page, looked up once in the constructor and used by both conversions of
 * single-byte text. type_text_unit passes this object along, so the typing logic can put its
 * layout questions to these same methods.
 */
#include "platform/windows/input_services.hpp"

#include <windows.h>

#include "layout/windows_text_typing.hpp"

namespace plectrel {
namespace {

// The system locale's ANSI code page, whatever the manifest made CP_ACP for this process.
UINT system_ansi_code_page() {
  UINT code_page = 0;
  // With LOCALE_RETURN_NUMBER the result is a number stored in the buffer, whose size is still
  // counted in WCHARs: 4 bytes make 2.
  const int got = GetLocaleInfoEx(LOCALE_NAME_SYSTEM_DEFAULT,
                                  LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                                  reinterpret_cast<LPWSTR>(&code_page), sizeof code_page / 2);
  // Zero is refused because it equals CP_ACP, which would bring back the process's own code page;
  // UTF-8 is refused because a lone byte from 0x80 up is no character in it.
  return got > 0 && code_page != 0 && code_page != CP_UTF8 ? code_page : 1252;
}

DWORD key_flags(KeyDirection direction) {
  return direction == KeyDirection::Release ? KEYEVENTF_KEYUP : 0;
}

DWORD button_flags(MouseButton button, KeyDirection direction) {
  const bool press = direction == KeyDirection::Press;
  switch (button) {
    case MouseButton::Left:
      return press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case MouseButton::Right:
      return press ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    case MouseButton::Middle:
      return press ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
  }
  return 0;
}

}  // namespace

WindowsInputServices::WindowsInputServices() : legacy_code_page_(system_ansi_code_page()) {}

void WindowsInputServices::send_key(std::uint8_t virtual_key, std::uint8_t scan_code,
                                    KeyDirection direction) {
  ::keybd_event(virtual_key, scan_code, key_flags(direction), 0);
}

void WindowsInputServices::send_altgr(std::uint8_t scan_code, KeyDirection direction) {
  ::keybd_event(VK_RMENU, scan_code, key_flags(direction), 0);
}

void WindowsInputServices::send_pointer_motion(std::int32_t dx, std::int32_t dy) {
  // Relative amounts travel as DWORDs; the system reads them back as signed values.
  ::mouse_event(MOUSEEVENTF_MOVE, static_cast<DWORD>(dx), static_cast<DWORD>(dy), 0, 0);
}

void WindowsInputServices::send_mouse_button(MouseButton button, KeyDirection direction) {
  ::mouse_event(button_flags(button, direction), 0, 0, 0, 0);
}

std::uint32_t WindowsInputServices::MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) {
  return ::MapVirtualKeyA(code, map_type);
}

std::int16_t WindowsInputServices::VkKeyScanA(char character) {
  // ASCII means the same in either code page. A higher byte is widened with the system's page
  // first: under 1252, 0xE9 becomes U+00E9 and VkKeyScanW is asked for that.
  if (static_cast<unsigned char>(character) < 0x80) return ::VkKeyScanA(character);
  WCHAR wide = 0;
  if (::MultiByteToWideChar(legacy_code_page_, MB_ERR_INVALID_CHARS, &character, 1, &wide, 1) !=
      1) {
    // The same answer VkKeyScan gives for a character no key types. A lead byte of a double-byte
    // code page, which is no character alone, ends here.
    return -1;
  }
  return ::VkKeyScanW(wide);
}

std::int16_t WindowsInputServices::VkKeyScanW(char16_t character) {
  return ::VkKeyScanW(static_cast<WCHAR>(character));
}

std::u16string WindowsInputServices::MultiByteToWideChar(std::string_view bytes) {
  const int size = static_cast<int>(bytes.size());
  // The first call only measures, the second fills. One invalid byte makes the whole result empty,
  // as does empty input.
  const int length = ::MultiByteToWideChar(legacy_code_page_, MB_ERR_INVALID_CHARS, bytes.data(),
                                           size, nullptr, 0);
  if (length <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  if (::MultiByteToWideChar(legacy_code_page_, MB_ERR_INVALID_CHARS, bytes.data(), size,
                            reinterpret_cast<LPWSTR>(wide.data()), length) != length) {
    return {};
  }
  return wide;
}

CharacterTyping WindowsInputServices::type_text_unit(const TextUnit& unit) {
  return windows_text_unit_typing(unit, *this);
}

void WindowsInputServices::send_unicode(char32_t character, KeyDirection direction) {
  WORD units[2];
  UINT count = 0;
  // Beyond the BMP a character takes two surrogates: U+1F600 leaves 0xF600 above 0x10000, giving
  // 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
  if (character > 0xFFFF) {
    const char32_t above = character - 0x10000;
    units[count++] = static_cast<WORD>(0xD800 + (above >> 10));
    units[count++] = static_cast<WORD>(0xDC00 + (above & 0x3FF));
  } else {
    units[count++] = static_cast<WORD>(character);
  }
  INPUT inputs[2] = {};
  for (UINT i = 0; i < count; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    // With KEYEVENTF_UNICODE the scan code field carries the UTF-16 unit, and wVk must stay zero,
    // as the initialiser left it.
    inputs[i].ki.wScan = units[i];
    inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | key_flags(direction);
  }
  ::SendInput(count, inputs, sizeof(INPUT));
}

// Reflects the keyboard messages the calling thread has taken from its queue, not the keys at this
// instant.
std::int16_t WindowsInputServices::GetKeyState(std::int32_t virtual_key) {
  return ::GetKeyState(virtual_key);
}

}  // namespace plectrel
