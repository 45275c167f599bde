#pragma once
// A read position in one keymap line, with the two token rules the line's grammar uses. A line
// feed ends a line even when more characters follow it; only the end of the text does that for
// quoted text.
#include <cstddef>
#include <string_view>

namespace plectrel {

// Blanks are spaces and tabs only: a carriage return, vertical tab or form feed inside a line
// is an ordinary character and stays part of its token.
constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

class LineCursor {
 public:
  explicit LineCursor(std::string_view line) : line_(line) {}

  bool at_end() const { return position_ == line_.size(); }
  bool at_line_end() const { return at_end() || line_[position_] == '\n'; }
  // The character under the cursor; only valid when not at_end().
  char peek() const { return line_[position_]; }
  void advance() { ++position_; }

  void skip_blanks() {
    while (!at_end() && is_blank(peek())) advance();
  }

  // A field token: after blanks, the run of characters up to the next blank, line feed or end of
  // the line. Empty when the line ends first; the cursor stays on what ended the token.
  std::string_view read_field_token() {
    skip_blanks();
    return read_while([](char c) { return !is_blank(c) && c != '\n'; });
  }

  // A key-name token: the run up to the next comma, "+", blank, line feed or end of the line.
  std::string_view read_key_name_token() {
    return read_while([](char c) { return c != ',' && c != '+' && !is_blank(c) && c != '\n'; });
  }

 private:
  template <class Predicate>
  std::string_view read_while(Predicate part_of_token) {
    const std::size_t start = position_;
    while (!at_end() && part_of_token(peek())) advance();
    return line_.substr(start, position_ - start);
  }

  std::string_view line_;
  std::size_t position_ = 0;
};

}  // namespace plectrel
