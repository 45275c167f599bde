#include "keymap/upper_case_outside_quotes.hpp"

namespace plectrel {

void upper_case_outside_quotes(std::string& line) {
  bool inside_quotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inside_quotes && c == '\\') {
      ++i;  // the escaped character is text, whatever it is
    } else if (c == '"') {
      inside_quotes = !inside_quotes;
    } else if (!inside_quotes && c >= 'a' && c <= 'z') {
      line[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}

}  // namespace plectrel
