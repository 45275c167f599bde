#include "chart/visible_text.hpp"

#include <cstdio>

#include "base/utf8.hpp"

namespace plectrel {
namespace {

bool is_invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF;
}

std::string escape_of(char32_t value) {
  char escape[16];
  std::snprintf(escape, sizeof escape, value <= 0xFF ? "\\x%02X" : "\\u%04X",
                static_cast<unsigned>(value));
  return escape;
}

}  // namespace

std::string visible_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const TextUnit unit = decode_text_unit(text);
    if (unit.kind == TextUnit::Kind::LoneByte || is_invisible(unit.value)) {
      shown += escape_of(unit.value);
    } else {
      shown.append(text.substr(0, unit.length));
    }
    text.remove_prefix(unit.length);
  }
  return shown;
}

}  // namespace plectrel
