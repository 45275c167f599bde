#include "chart/text_fit.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace plectrel {
namespace {

constexpr double kSizeStep = 0.2;
constexpr const char* kEllipsis = "\u2026";
constexpr std::string_view kVisibleBlank = "\u2423";  // how a label shows a blank inside text

bool is_break_after(char c) {
  return c == ' ' || c == '+' || c == ',';
}

bool starts_code_point(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Pieces that may start a line: each ends after a blank, "+", "," or a visible blank.
std::vector<std::string> break_pieces(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    pieces.back() += c;
    if (is_break_after(c) || ends_with(pieces.back(), kVisibleBlank)) pieces.emplace_back();
  }
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

std::string without_trailing_blank(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

double line_width(const std::string& line, ChartFont font) {
  return text_width_em(without_trailing_blank(line), font);
}

void drop_last_code_point(std::string& text) {
  while (!text.empty()) {
    const char c = text.back();
    text.pop_back();
    if (starts_code_point(c)) return;
  }
}

// Cuts a piece too wide for any line into lines, between code points.
void split_wide_piece(const std::string& piece, double width_em, ChartFont font,
                      std::vector<std::string>& lines) {
  std::string line;
  for (std::size_t i = 0; i < piece.size();) {
    std::size_t end = i + 1;
    while (end < piece.size() && !starts_code_point(piece[end])) ++end;
    const std::string code_point = piece.substr(i, end - i);
    if (!line.empty() && line_width(line + code_point, font) > width_em) {
      lines.push_back(line);
      line.clear();
    }
    line += code_point;
    i = end;
  }
  if (!line.empty()) lines.push_back(line);
}

enum class WordCuts { Allowed, Refused };

// Lines no wider than `width_em`; nothing when a word would have to be cut but cuts are refused.
std::optional<std::vector<std::string>> wrapped(const std::string& text, double width_em,
                                                ChartFont font, WordCuts cuts) {
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& piece : break_pieces(text)) {
    if (line_width(line + piece, font) <= width_em) {
      line += piece;
      continue;
    }
    if (!line.empty()) lines.push_back(without_trailing_blank(line));
    line.clear();
    if (line_width(piece, font) <= width_em) {
      line = piece;
    } else {
      if (cuts == WordCuts::Refused) return std::nullopt;
      split_wide_piece(piece, width_em, font, lines);
      line = lines.back();
      lines.pop_back();
    }
  }
  if (!line.empty()) lines.push_back(without_trailing_blank(line));
  return lines;
}

std::size_t lines_that_fit(const TextBox& box, double size) {
  return static_cast<std::size_t>(std::floor(box.height / (size * kLineHeight) + 1e-9));
}

// The largest size, above `floor`, at which the text wraps between words into the box.
std::optional<FittedText> wrapped_between_words(const std::string& text, ChartFont font,
                                                const TextBox& box, double floor) {
  for (double size = box.largest_size; size > floor + 1e-9; size -= kSizeStep) {
    const std::size_t room = lines_that_fit(box, size);
    if (room < 2) continue;
    auto lines = wrapped(text, box.width / size, font, WordCuts::Refused);
    if (lines && lines->size() <= room) return FittedText{size, std::move(*lines)};
  }
  return std::nullopt;
}

// At the smallest size, cutting words, and the last line cut off with an ellipsis.
FittedText cut_to_fit(const std::string& text, ChartFont font, const TextBox& box) {
  const double size = box.smallest_size;
  auto lines = *wrapped(text, box.width / size, font, WordCuts::Allowed);
  const std::size_t room = std::max<std::size_t>(1, lines_that_fit(box, size));
  if (lines.size() > room) {
    lines.resize(room);
    std::string& last = lines.back();
    while (!last.empty() && line_width(last + kEllipsis, font) * size > box.width) {
      drop_last_code_point(last);
    }
    last = without_trailing_blank(last) + kEllipsis;
  }
  return {size, std::move(lines)};
}

}  // namespace

FittedText fit_text(const std::string& text, ChartFont font, const TextBox& box) {
  const double width_em = std::max(text_width_em(text, font), 1e-9);
  const double one_line =
      std::min({box.largest_size, box.width / width_em, box.height / kLineHeight});
  if (one_line >= box.wrap_below && one_line >= box.smallest_size) return {one_line, {text}};
  if (auto wrapped = wrapped_between_words(text, font, box, one_line)) return *wrapped;
  if (one_line >= box.smallest_size) return {one_line, {text}};
  return cut_to_fit(text, font, box);
}

}  // namespace plectrel
