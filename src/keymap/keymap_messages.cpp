#include "keymap/keymap_messages.hpp"

#include <string>

namespace plectrel::keymap_messages {

Error keymap_error(std::string_view format, int line_number, std::string_view shown) {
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
