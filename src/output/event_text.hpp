#pragma once
// One synthesized event as the line of text the trace prints: "key down 0x41 0x1e",
// "unicode down 0x20ac", "mouse move 3 -1", "mouse left down", ...
#include <cstdint>
#include <string>

#include "output/event_line.hpp"
#include "platform/input_sink.hpp"

namespace plectrel {

// The trace shows the events in the Windows form, as the flags of keybd_event (and of the
// Unicode events of SendInput) and of mouse_event: a trace reads the same as it always has.
std::uint32_t keybd_event_flags(KeyDirection direction);
std::uint32_t mouse_button_flags(MouseButton button, KeyDirection direction);

// Each appends the event's text to `line`; the trace builds its lines so.
void key_event_line(EventLine& line, std::uint8_t virtual_key, std::uint8_t scan_code,
                    std::uint32_t flags);
// "unicode down 0x00e9": a character typed without a key, at least four hex digits.
void unicode_event_line(EventLine& line, char32_t character, std::uint32_t flags);
void mouse_event_line(EventLine& line, std::uint32_t flags, std::int32_t dx, std::int32_t dy);

// The same texts as strings.
std::string key_event_text(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags);
std::string unicode_event_text(char32_t character, std::uint32_t flags);
std::string mouse_event_text(std::uint32_t flags, std::int32_t dx, std::int32_t dy);

}  // namespace plectrel
