#pragma once
// Fitting a label into a box: on one line, as large as fits, unless wrapping it between words onto
// more lines lets it be larger and the one line would be small; words are cut only when nothing
// else fits at the smallest size, and what still does not fit is cut off with an ellipsis.
#include <string>
#include <vector>

#include "chart/text_width.hpp"

namespace plectrel {

struct TextBox {
  double width = 0;   // mm
  double height = 0;  // mm
  double largest_size = 0;
  double smallest_size = 0;
  // A text that fits on one line at this size or larger is not wrapped.
  double wrap_below = 0;
};

inline constexpr double kLineHeight = 1.15;  // of the font size

struct FittedText {
  double font_size = 0;
  std::vector<std::string> lines;
};

FittedText fit_text(const std::string& text, ChartFont font, const TextBox& box);

}  // namespace plectrel
