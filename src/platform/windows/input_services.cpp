#include "platform/windows/input_services.hpp"

#include <windows.h>

namespace plectrel {

void WindowsInputServices::keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code,
                             std::uint32_t flags) {
  ::keybd_event(virtual_key, scan_code, flags, 0);
}

void WindowsInputServices::mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  // Relative amounts travel as DWORDs; the system reads them back as signed values.
  ::mouse_event(flags, static_cast<DWORD>(dx), static_cast<DWORD>(dy), 0, 0);
}

std::uint32_t WindowsInputServices::MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) {
  return ::MapVirtualKeyA(code, map_type);
}

std::int16_t WindowsInputServices::VkKeyScanA(char character) {
  return ::VkKeyScanA(character);
}

std::int16_t WindowsInputServices::GetKeyState(std::int32_t virtual_key) {
  return ::GetKeyState(virtual_key);
}

}  // namespace plectrel
