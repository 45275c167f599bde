#include "output/event_text.hpp"

#include <cstdio>

#include "base/win32_constants.hpp"

namespace plectrel {
namespace {

const char* mouse_button_text(std::uint32_t flags) {
  switch (flags) {
    case win32::MOUSEEVENTF_LEFTDOWN:
      return "mouse left down";
    case win32::MOUSEEVENTF_LEFTUP:
      return "mouse left up";
    case win32::MOUSEEVENTF_RIGHTDOWN:
      return "mouse right down";
    case win32::MOUSEEVENTF_RIGHTUP:
      return "mouse right up";
    case win32::MOUSEEVENTF_MIDDLEDOWN:
      return "mouse middle down";
    case win32::MOUSEEVENTF_MIDDLEUP:
      return "mouse middle up";
    default:
      return nullptr;
  }
}

}  // namespace

std::string key_event_text(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) {
  char text[32];
  std::snprintf(text, sizeof text, "key %s 0x%02x 0x%02x",
                (flags & win32::KEYEVENTF_KEYUP) ? "up" : "down", virtual_key, scan_code);
  return text;
}

std::string unicode_event_text(char32_t character, std::uint32_t flags) {
  char text[32];
  std::snprintf(text, sizeof text, "unicode %s 0x%04x",
                (flags & win32::KEYEVENTF_KEYUP) ? "up" : "down", static_cast<unsigned>(character));
  return text;
}

std::string mouse_event_text(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  char text[64];
  if (flags == win32::MOUSEEVENTF_MOVE) {
    std::snprintf(text, sizeof text, "mouse move %d %d", static_cast<int>(dx),
                  static_cast<int>(dy));
  } else if (const char* button = mouse_button_text(flags)) {
    return button;
  } else {
    // The driver never sends this; shown whole so that a trace makes such a fault plain.
    std::snprintf(text, sizeof text, "mouse flags 0x%x %d %d", static_cast<unsigned>(flags),
                  static_cast<int>(dx), static_cast<int>(dy));
  }
  return text;
}

}  // namespace plectrel
