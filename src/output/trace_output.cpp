#include "output/trace_output.hpp"

#include <cstdio>

#include "output/event_text.hpp"

namespace plectrel {

// Each line is flushed at once: whoever reads the trace sees each event as it happens.

void TraceOutput::keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code,
                              std::uint32_t flags) {
  out_ << key_event_text(virtual_key, scan_code, flags) << std::endl;
}

void TraceOutput::send_unicode(char32_t character, std::uint32_t flags) {
  out_ << unicode_event_text(character, flags) << std::endl;
}

void TraceOutput::mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  out_ << mouse_event_text(flags, dx, dy) << std::endl;
}

void TraceOutput::chord_emitted(ChordCode code) {
  char text[16];
  std::snprintf(text, sizeof text, "chord 0x%04x", static_cast<unsigned>(code));
  out_ << text << std::endl;
}

}  // namespace plectrel
