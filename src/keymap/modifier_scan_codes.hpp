#pragma once
// The scan codes of Shift, Control and Alt, asked of the layout once at start-up. The parser
// uses them for the modifier events it generates, key output for the modifiers it wraps around a
// binding.
#include <cstdint>

#include "platform/layout_queries.hpp"

namespace plectrel {

struct ModifierScanCodes {
  std::uint8_t shift = 0;
  std::uint8_t control = 0;
  std::uint8_t alt = 0;
};

inline ModifierScanCodes obtain_modifier_scan_codes(LayoutQueries& layout) {
  ModifierScanCodes codes;
  codes.shift =
      static_cast<std::uint8_t>(layout.MapVirtualKeyA(win32::VK_SHIFT, win32::MAPVK_VK_TO_VSC));
  codes.control =
      static_cast<std::uint8_t>(layout.MapVirtualKeyA(win32::VK_CONTROL, win32::MAPVK_VK_TO_VSC));
  codes.alt =
      static_cast<std::uint8_t>(layout.MapVirtualKeyA(win32::VK_MENU, win32::MAPVK_VK_TO_VSC));
  return codes;
}

}  // namespace plectrel
