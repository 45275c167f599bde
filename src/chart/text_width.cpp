#include "chart/text_width.hpp"

#include <array>

namespace plectrel {
namespace {

// DejaVu Sans advance widths of ' ' to '~', in thousandths of an em.
constexpr std::array<short, 95> kSansWidths{
    318, 401, 460, 838, 636, 950, 780,  275, 390, 390, 500, 838, 318, 361, 318, 337,  // ' ' to '/'
    636, 636, 636, 636, 636, 636, 636,  636, 636, 636,                                // digits
    337, 337, 838, 838, 838, 531, 1000,                                               // ':' to '@'
    684, 686, 698, 770, 632, 575, 775,  752, 295, 295, 656, 557, 863,                 // 'A' to 'M'
    748, 787, 603, 787, 695, 635, 611,  732, 684, 989, 685, 611, 685,                 // 'N' to 'Z'
    390, 337, 390, 838, 500, 500,                                                     // '[' to '`'
    613, 635, 550, 635, 615, 352, 635,  634, 278, 278, 579, 278, 974,                 // 'a' to 'm'
    634, 612, 635, 635, 411, 521, 392,  634, 592, 818, 592, 592, 525,                 // 'n' to 'z'
    636, 337, 636, 838};                                                              // '{' to '~'

constexpr double kMonoWidth = 0.602;
constexpr double kOtherWidth = 1.0;  // arrows, the open box, the ellipsis: at most an em

bool starts_code_point(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

double text_width_em(std::string_view text, ChartFont font) {
  double width = 0;
  for (char c : text) {
    if (!starts_code_point(c)) continue;
    const auto byte = static_cast<unsigned char>(c);
    if (font == ChartFont::Mono) {
      width += kMonoWidth;
    } else if (byte >= ' ' && byte <= '~') {
      width += kSansWidths[byte - ' '] / 1000.0;
    } else {
      width += kOtherWidth;
    }
  }
  return width;
}

}  // namespace plectrel
