#include "keymap/keymap_parser.hpp"

#include "keymap/action_list.hpp"
#include "keymap/chord_fields.hpp"
#include "keymap/line_cursor.hpp"
#include "keymap/upper_case_outside_quotes.hpp"

namespace plectrel {
namespace {

constexpr std::size_t kShortestBindingLine = 2;  // its line feed included

constexpr bool starts_comment(char c) {
  return c == '#' || c == ';';
}

// Lines that hold no binding and are skipped without a word: very short lines, lines of blanks
// only, and comments (a "#" or ";" as the first character after any blanks).
bool holds_no_binding(const std::string& line) {
  if (line.size() < kShortestBindingLine) return true;
  LineCursor cursor(line);
  cursor.skip_blanks();
  return cursor.at_line_end() || starts_comment(cursor.peek());
}

ChordCode reject(std::int64_t line_number, const Error& error, KeymapContext& context) {
  report_rejected_line(line_number, error, context);
  return kNoChord;
}

}  // namespace

void report_rejected_line(std::int64_t line_number, const Error& fault, KeymapContext& context) {
  if (context.report != nullptr) {
    context.report->rejected(line_number, fault);
  } else {
    context.messages.error(fault.message);
  }
  ++context.rejected_lines;
}

ChordCode parse_keymap_line(std::string& line, std::int64_t line_number, KeymapContext& context) {
  if (holds_no_binding(line)) return kNoChord;
  upper_case_outside_quotes(line);
  LineCursor cursor(line);
  const auto code = read_chord_fields(cursor, line_number);
  if (!code) return reject(line_number, code.error(), context);
  auto binding = read_action_list(cursor, line_number, context);
  if (!binding) return reject(line_number, binding.error(), context);
  context.table.store(code.value(), std::move(binding.value()));
  return code.value();
}

}  // namespace plectrel
