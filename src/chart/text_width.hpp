#pragma once
// How wide a text will be drawn, estimated from the advance widths of DejaVu Sans and DejaVu
// Sans Mono. They are among the widest of the usual fonts, so text fitted with these estimates
// also fits in the narrower fonts a browser may pick instead.
#include <string_view>

namespace plectrel {

enum class ChartFont { Sans, Mono };

// The width of the UTF-8 `text` in em (multiply by the font size).
double text_width_em(std::string_view text, ChartFont font);

}  // namespace plectrel
