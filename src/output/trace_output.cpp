#include "output/trace_output.hpp"

#include "base/win32_constants.hpp"
#include "output/event_text.hpp"

namespace plectrel {

// Each line is flushed at once, or with the other lines of its packet as soon as the packet has
// been handled: whoever reads the trace sees each event as it happens. A line goes to the stream's
// buffer in one call, its end included, past the stream's own insertion: that code (its guard
// object, the tie and state checks) is not in the caches when a packet comes after a pause, and
// the line is the answer the user waits for.
void TraceOutput::write_line(EventLine& line) {
  if (!out_.good()) return;
  line.text("\n");
  const std::string_view text = line.view();
  const auto size = static_cast<std::streamsize>(text.size());
  if (out_.rdbuf()->sputn(text.data(), size) != size) out_.setstate(std::ios::badbit);
  if (!gathering_) flush();
}

void TraceOutput::packet_handled() {
  gathering_ = false;
  flush();
}

void TraceOutput::flush() {
  if (out_.good() && out_.rdbuf()->pubsync() != 0) out_.setstate(std::ios::badbit);
}

void TraceOutput::send_key(std::uint8_t virtual_key, std::uint8_t scan_code,
                           KeyDirection direction) {
  EventLine line;
  key_event_line(line, virtual_key, scan_code, keybd_event_flags(direction));
  write_line(line);
}

void TraceOutput::send_unicode(char32_t character, KeyDirection direction) {
  EventLine line;
  unicode_event_line(line, character, keybd_event_flags(direction));
  write_line(line);
}

void TraceOutput::send_pointer_motion(std::int32_t dx, std::int32_t dy) {
  EventLine line;
  mouse_event_line(line, win32::MOUSEEVENTF_MOVE, dx, dy);
  write_line(line);
}

void TraceOutput::send_mouse_button(MouseButton button, KeyDirection direction) {
  EventLine line;
  mouse_event_line(line, mouse_button_flags(button, direction), 0, 0);
  write_line(line);
}

void TraceOutput::chord_emitted(ChordCode code) {
  EventLine line;
  line.text("chord 0x");
  line.hex(static_cast<std::uint32_t>(code), 4);
  write_line(line);
}

}  // namespace plectrel
