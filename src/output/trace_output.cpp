#include "output/trace_output.hpp"

#include <cstdio>

#include "output/event_text.hpp"

namespace plectrel {

// Each line is flushed at once, or with the other lines of its packet as soon as the packet has
// been handled: whoever reads the trace sees each event as it happens.
void TraceOutput::end_line() {
  out_.put('\n');
  if (!gathering_) out_.flush();
}

void TraceOutput::packet_handled() {
  gathering_ = false;
  out_.flush();
}

void TraceOutput::keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code,
                              std::uint32_t flags) {
  out_ << key_event_text(virtual_key, scan_code, flags);
  end_line();
}

void TraceOutput::send_unicode(char32_t character, std::uint32_t flags) {
  out_ << unicode_event_text(character, flags);
  end_line();
}

void TraceOutput::mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  out_ << mouse_event_text(flags, dx, dy);
  end_line();
}

void TraceOutput::chord_emitted(ChordCode code) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "chord 0x%04x", static_cast<unsigned>(code));
  out_.write(text, length);
  end_line();
}

}  // namespace plectrel
