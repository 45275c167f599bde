#pragma once
// One synthesized event as the line of text the trace prints: "key down 0x41 0x1e",
// "unicode down 0x20ac", "mouse move 3 -1", "mouse left down", ...
#include <cstdint>
#include <string>

namespace plectrel {

std::string key_event_text(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags);
// "unicode down 0x00e9": a character typed without a key, at least four hex digits.
std::string unicode_event_text(char32_t character, std::uint32_t flags);
std::string mouse_event_text(std::uint32_t flags, std::int32_t dx, std::int32_t dy);

}  // namespace plectrel
