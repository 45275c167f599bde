#include "output/event_text.hpp"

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

const char* up_or_down(std::uint32_t flags) {
  return (flags & win32::KEYEVENTF_KEYUP) ? "up" : "down";
}

template <typename Append>
std::string as_text(Append append) {
  EventLine line;
  append(line);
  return std::string(line.view());
}

}  // namespace

std::uint32_t keybd_event_flags(KeyDirection direction) {
  return direction == KeyDirection::Release ? win32::KEYEVENTF_KEYUP : 0;
}

std::uint32_t mouse_button_flags(MouseButton button, KeyDirection direction) {
  const bool press = direction == KeyDirection::Press;
  switch (button) {
    case MouseButton::Left:
      return press ? win32::MOUSEEVENTF_LEFTDOWN : win32::MOUSEEVENTF_LEFTUP;
    case MouseButton::Right:
      return press ? win32::MOUSEEVENTF_RIGHTDOWN : win32::MOUSEEVENTF_RIGHTUP;
    case MouseButton::Middle:
      return press ? win32::MOUSEEVENTF_MIDDLEDOWN : win32::MOUSEEVENTF_MIDDLEUP;
  }
  return 0;  // no button: the trace shows "mouse flags 0x0", plainly a fault
}

void key_event_line(EventLine& line, std::uint8_t virtual_key, std::uint8_t scan_code,
                    std::uint32_t flags) {
  line.text("key ");
  line.text(up_or_down(flags));
  line.text(" 0x");
  line.hex(virtual_key, 2);
  line.text(" 0x");
  line.hex(scan_code, 2);
}

void unicode_event_line(EventLine& line, char32_t character, std::uint32_t flags) {
  line.text("unicode ");
  line.text(up_or_down(flags));
  line.text(" 0x");
  line.hex(static_cast<std::uint32_t>(character), 4);
}

void mouse_event_line(EventLine& line, std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  if (flags == win32::MOUSEEVENTF_MOVE) {
    line.text("mouse move ");
  } else if (const char* button = mouse_button_text(flags)) {
    line.text(button);
    return;
  } else {
    // The driver never sends this; shown whole so that a trace makes such a fault plain.
    line.text("mouse flags 0x");
    line.hex(flags, 1);
    line.text(" ");
  }
  line.decimal(dx);
  line.text(" ");
  line.decimal(dy);
}

std::string key_event_text(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) {
  return as_text([&](EventLine& line) { key_event_line(line, virtual_key, scan_code, flags); });
}

std::string unicode_event_text(char32_t character, std::uint32_t flags) {
  return as_text([&](EventLine& line) { unicode_event_line(line, character, flags); });
}

std::string mouse_event_text(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  return as_text([&](EventLine& line) { mouse_event_line(line, flags, dx, dy); });
}

}  // namespace plectrel
