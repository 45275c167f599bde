#include "keymap/keymap_messages.hpp"

#include <cstdio>
#include <string>

namespace plectrel::keymap_messages {

Error keymap_error(std::string_view format, std::int64_t line_number, std::string_view shown) {
  std::string text;
  text.reserve(format.size() + shown.size() + 10);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::string_view rest = format.substr(i);
    if (rest.starts_with("%d")) {
      text += std::to_string(line_number);
      ++i;
    } else if (rest.starts_with("%s")) {
      text += shown;
      ++i;
    } else {
      text += format[i];
    }
  }
  return Error{std::move(text)};
}

}  // namespace plectrel::keymap_messages

namespace plectrel::keymap_messages {

std::string text_unit_name(const TextUnit& unit) {
  char code[24];
  if (unit.kind == TextUnit::Kind::LoneByte) {
    std::snprintf(code, sizeof code, "byte 0x%02X", static_cast<unsigned>(unit.value));
    return code;
  }
  // The C1 control characters would act on the terminal instead of showing: only their number.
  const bool shows = unit.value >= 0xA0;
  std::snprintf(code, sizeof code, shows ? " (U+%04X)" : "U+%04X",
                static_cast<unsigned>(unit.value));
  return (shows ? utf8_encode(unit.value) : std::string()) + code;
}

}  // namespace plectrel::keymap_messages
