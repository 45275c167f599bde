#pragma once
// Fitting a label into a box: the largest font size at which it fits, wrapped onto as many lines
// as the box holds; at the smallest size, what does not fit is cut off with an ellipsis.
#include <string>
#include <vector>

#include "chart/text_width.hpp"

namespace plectrel {

struct TextBox {
  double width = 0;   // mm
  double height = 0;  // mm
  double largest_size = 0;
  double smallest_size = 0;
};

inline constexpr double kLineHeight = 1.15;  // of the font size

struct FittedText {
  double font_size = 0;
  std::vector<std::string> lines;
};

FittedText fit_text(const std::string& text, ChartFont font, const TextBox& box);

}  // namespace plectrel
