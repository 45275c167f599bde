/*
 * Turns each key, mouse and chord event into one line of text and sends no input to the system.
 * The event methods choose the wording and pass it to line(), which formats, writes and flushes.
 * Layout questions go to the us_layout functions, so the answers do not depend on the machine's
 * active keyboard layout.
 */
#include "platform/portable/trace_output.hpp"

#include <cstdarg>
#include <cstdio>

#include "platform/portable/us_layout.hpp"

namespace plectrel {

void TraceOutput::line(const char* format, ...) {
  // Room for 79 characters and the terminator; vsnprintf cuts anything longer. The widest mouse
  // line, the one with raw flags, needs at most 46.
  char text[80];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  out_ << text << std::endl;  // flushed at once: whoever reads the trace sees each event live
}

void TraceOutput::keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code,
                              std::uint32_t flags) {
  const char* direction = (flags & win32::KEYEVENTF_KEYUP) ? "up" : "down";
  line("key %s 0x%02x 0x%02x", direction, virtual_key, scan_code);
}

void TraceOutput::mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  // Compares the whole value, not single bits: a move combined with a left press (0x3) matches no
  // case and is written with its raw flags.
  switch (flags) {
    case win32::MOUSEEVENTF_MOVE:
      line("mouse move %d %d", static_cast<int>(dx), static_cast<int>(dy));
      return;
    case win32::MOUSEEVENTF_LEFTDOWN:
      line("mouse left down");
      return;
    case win32::MOUSEEVENTF_LEFTUP:
      line("mouse left up");
      return;
    case win32::MOUSEEVENTF_RIGHTDOWN:
      line("mouse right down");
      return;
    case win32::MOUSEEVENTF_RIGHTUP:
      line("mouse right up");
      return;
    case win32::MOUSEEVENTF_MIDDLEDOWN:
      line("mouse middle down");
      return;
    case win32::MOUSEEVENTF_MIDDLEUP:
      line("mouse middle up");
      return;
    default:
      line("mouse flags 0x%x %d %d", flags, static_cast<int>(dx), static_cast<int>(dy));
  }
}

std::uint32_t TraceOutput::MapVirtualKeyA(std::uint32_t code, std::uint32_t /*map_type*/) {
  return us_scan_code(code);
}

std::int16_t TraceOutput::VkKeyScanA(char character) {
  return us_vk_key_scan(character);
}

std::int16_t TraceOutput::GetKeyState(std::int32_t /*virtual_key*/) {
  return 0;
}

void TraceOutput::chord_emitted(ChordCode code) {
  line("chord 0x%04x", static_cast<unsigned>(code));
}

}  // namespace plectrel
