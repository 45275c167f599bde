#include "chart/chart_svg.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/svg_writer.hpp"
#include "chart/text_fit.hpp"
#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

// Page geometry, in millimetres.
constexpr double kPageWidth = 210;
constexpr double kPageHeight = 297;
constexpr double kMargin = 10;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kBodyTop = 41;
constexpr double kBodyBottom = 277;
constexpr double kHeadingHeight = 6.5;

// Chord cells: six to a row.
constexpr int kColumns = 6;
constexpr double kCellGap = 2;
constexpr double kCellWidth = (kContentWidth - (kColumns - 1) * kCellGap) / kColumns;
constexpr double kCellHeight = 19;
constexpr double kRowPitch = kCellHeight + kCellGap;

// The finger buttons inside a cell: four rows (fingers 1 to 4) of three (L, M, R).
constexpr double kButton = 2.7;
constexpr double kButtonGap = 0.5;
constexpr double kGridInset = 1.5;
constexpr double kGridWidth = 3 * kButton + 2 * kButtonGap;
constexpr double kGridHeight = 4 * kButton + 3 * kButtonGap;

// The five thumb buttons, a column right of the finger buttons, each with its initial.
constexpr double kThumbLeft = kGridInset + kGridWidth + 0.8;
constexpr double kThumb = 2.0;
constexpr double kThumbPitch = (kGridHeight - kThumb) / 4;
constexpr double kThumbLetterSize = 1.5;

// What the chord types, right of the buttons; the chord's keymap notation along the bottom.
constexpr double kLabelLeft = kThumbLeft + kThumb + 1.0;
constexpr double kLabelWidth = kCellWidth - kLabelLeft - 1.0;
constexpr double kLabelTop = 1.2;
constexpr double kLabelHeight = 13.0;
constexpr double kCaptionSize = 2.3;  // a punctuation character's name, under it
constexpr double kCaptionHeight = 3.0;
constexpr double kNotationBaseline = kCellHeight - 1.4;
constexpr double kNotationSize = 2.3;

struct ThumbButton {
  ChordCode bit;
  const char* name;
};
constexpr std::array<ThumbButton, 5> kThumbButtons{{{kThumbShift, "SHIFT"},
                                                    {kThumbNum, "NUM"},
                                                    {kThumbFunc, "FUNC"},
                                                    {kThumbCtrl, "CTRL"},
                                                    {kThumbAlt, "ALT"}}};

constexpr const char* kStyle = R"(
.sheet { fill: #ffffff; stroke: #d0d0d0; stroke-width: 0.3 }
.cell { fill: #ffffff; stroke: #9a9a9a; stroke-width: 0.3 }
.on { fill: #1b1b1b }
.off { fill: #ffffff; stroke: #8a8a8a; stroke-width: 0.25 }
text { font-family: 'DejaVu Sans', Verdana, Arial, sans-serif; fill: #111111 }
.mono { font-family: 'DejaVu Sans Mono', Menlo, Consolas, monospace }
.label { text-anchor: middle }
.code { fill: #555555 }
.title { font-weight: bold }
.heading { font-weight: bold; fill: #333333 }
.rule { stroke: #c8c8c8; stroke-width: 0.3 }
.quiet { fill: #555555 }
.pill-on { fill: #1b1b1b }
.pill-off { fill: #ffffff; stroke: #8a8a8a; stroke-width: 0.3 }
.pill-name-on { fill: #ffffff; font-weight: bold; text-anchor: middle }
.pill-name-off { fill: #555555; text-anchor: middle }
.end { text-anchor: end }
)";

std::string cell_id(ChordCode code) {
  char id[16];
  std::snprintf(id, sizeof id, "chord-%04x", static_cast<unsigned>(code));
  return id;
}

struct PlacedHeading {
  double y = 0;
  std::string text;
};

struct PlacedCell {
  double x = 0;
  double y = 0;
  const ChartEntry* entry = nullptr;
  std::string id;  // chord-XXXX on the layer pages; on the index, where a chord may come twice,
                   // index-N
};

struct Page {
  const ChartLayer* layer = nullptr;
  bool continued = false;  // a later page of the same layer
  std::vector<PlacedHeading> headings;
  std::vector<PlacedCell> cells;
};

// Places the sections of each layer row by row, starting a page for every layer and another
// whenever the body is full; a section cut by a page break repeats its heading.
class Paginator {
 public:
  std::vector<Page> paginate(const ChartModel& model) {
    for (const ChartLayer& layer : model.layers) {
      start_page(layer, false);
      for (const ChartSection& section : layer.sections) place_section(layer, section);
    }
    return std::move(pages_);
  }

 private:
  void start_page(const ChartLayer& layer, bool continued) {
    pages_.push_back({&layer, continued, {}, {}});
    y_ = kBodyTop;
  }

  void place_section(const ChartLayer& layer, const ChartSection& section) {
    bool heading_due = true;
    for (std::size_t first = 0; first < section.entries.size(); first += kColumns) {
      if (y_ + (heading_due ? kHeadingHeight : 0) + kCellHeight > kBodyBottom) {
        start_page(layer, true);
        heading_due = true;
      }
      if (heading_due) {
        pages_.back().headings.push_back(
            {y_, first == 0 ? section.heading : section.heading + " (continued)"});
        y_ += kHeadingHeight;
        heading_due = false;
      }
      for (std::size_t i = first; i < section.entries.size() && i < first + kColumns; ++i) {
        const double x = kMargin + static_cast<double>(i - first) * (kCellWidth + kCellGap);
        const ChartEntry& entry = section.entries[i];
        const std::string id = layer.kind == LayerKind::Index
                                   ? "index-" + std::to_string(++index_cells_)
                                   : cell_id(entry.code);
        pages_.back().cells.push_back({x, y_, &entry, id});
      }
      y_ += kRowPitch;
    }
  }

  std::vector<Page> pages_;
  double y_ = kBodyTop;
  int index_cells_ = 0;
};

std::string n(double value) {
  return svg_number(value);
}

bool is_single_code_point(const std::string& text) {
  std::size_t starts = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++starts;
  }
  return starts == 1;
}

const ChartLayer kNothingBound{LayerKind::Chords, 0, "No chord is bound", 0, {}};

// The card's cells are the chart's, scaled down; a heading per layer.
constexpr double kCompactGap = 1.0;
constexpr double kCompactHeading = 5.0;
constexpr double kCompactTop = 19;
constexpr int kCompactMostColumns = 16;

struct CompactItem {
  int page = 0;
  double x = 0;
  double y = 0;
  const ChartEntry* entry = nullptr;  // null for a heading
  std::string heading;
};

struct CompactLayout {
  double scale = 1;
  int pages = 0;
  std::vector<CompactItem> items;
};

CompactLayout compact_layout_with(const ChartModel& model, int columns) {
  CompactLayout layout;
  const double width = (kContentWidth - (columns - 1) * kCompactGap) / columns;
  layout.scale = width / kCellWidth;
  const double height = kCellHeight * layout.scale;
  int page = 0;
  double y = kCompactTop;
  for (const ChartLayer& layer : model.layers) {
    if (layer.kind != LayerKind::Chords) continue;
    std::vector<const ChartEntry*> entries;
    for (const ChartSection& section : layer.sections) {
      for (const ChartEntry& entry : section.entries) entries.push_back(&entry);
    }
    for (std::size_t first = 0; first < entries.size(); first += columns) {
      const bool heading = first == 0;
      if (y + (heading ? kCompactHeading : 0) + height > kBodyBottom) {
        ++page;
        y = kCompactTop;
      }
      if (heading) {
        layout.items.push_back({page, kMargin, y, nullptr, layer.title});
        y += kCompactHeading;
      }
      for (std::size_t i = first; i < entries.size() && i < first + columns; ++i) {
        const double x = kMargin + static_cast<double>(i - first) * (width + kCompactGap);
        layout.items.push_back({page, x, y, entries[i], ""});
      }
      y += height + kCompactGap;
    }
  }
  layout.pages = layout.items.empty() ? 0 : page + 1;
  return layout;
}

// The largest cells that put every chord on one page; the smallest cells, on more pages, when
// even they do not.
CompactLayout compact_layout(const ChartModel& model) {
  for (int columns = kColumns; columns < kCompactMostColumns; ++columns) {
    CompactLayout layout = compact_layout_with(model, columns);
    if (layout.pages <= 1) return layout;
  }
  return compact_layout_with(model, kCompactMostColumns);
}

// A scale factor needs more than the two decimals of a length.
std::string svg_number_precise(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

class ChartDrawer {
 public:
  ChartDrawer(const ChartModel& model, std::ostream& out) : model_(model), svg_(out) {}

  int draw() {
    std::vector<Page> pages = Paginator().paginate(model_);
    if (pages.empty()) pages.push_back({&kNothingBound, false, {}, {}});
    const auto page_count = static_cast<int>(pages.size());
    open_document(page_count);
    for (int i = 0; i < page_count; ++i)
      draw_page(pages[static_cast<std::size_t>(i)], i, page_count);
    svg_.close("svg");
    return page_count;
  }

  // Every bound chord on as few pages as the cells' size allows, one where it can.
  int draw_compact() {
    const CompactLayout layout = compact_layout(model_);
    const int page_count = std::max(1, layout.pages);
    open_document(page_count);
    int page = -1;
    for (const CompactItem& item : layout.items) {
      while (item.page > page) {
        if (page >= 0) close_compact_page(page, page_count);
        open_compact_page(++page);
      }
      if (item.entry == nullptr) {
        svg_.text_element(
            "text",
            {{"class", "heading"}, {"x", n(kMargin)}, {"y", n(item.y + 3.4)}, {"font-size", "3.0"}},
            item.heading);
        continue;
      }
      svg_.open("g", {{"transform", "translate(" + n(item.x) + " " + n(item.y) + ") scale(" +
                                        svg_number_precise(layout.scale) + ")"}});
      draw_cell({0, 0, item.entry, cell_id(item.entry->code)});
      svg_.close("g");
    }
    if (page < 0) open_compact_page(++page);
    close_compact_page(page, page_count);
    svg_.close("svg");
    return page_count;
  }

 private:
  void open_compact_page(int index) {
    open_page(index);
    svg_.text_element("text",
                      {{"class", "title"}, {"x", n(kMargin)}, {"y", "14"}, {"font-size", "6"}},
                      "Plectrel chord card");
    svg_.text_element(
        "text", {{"class", "quiet"}, {"x", n(kMargin + 70)}, {"y", "14"}, {"font-size", "2.8"}},
        "Rows: fingers 1 to 4; columns: L M R; beside: thumbs S N F C A");
  }

  void close_compact_page(int index, int page_count) {
    draw_footer(index, page_count);
    svg_.close("svg");
  }

  void open_document(int page_count) {
    const double height = kPageHeight * page_count;
    svg_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
    svg_.open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                      {"version", "1.1"},
                      {"width", n(kPageWidth) + "mm"},
                      {"height", n(height) + "mm"},
                      {"viewBox", "0 0 " + n(kPageWidth) + " " + n(height)}});
    svg_.text_element("title", {}, "Plectrel chord chart");
    svg_.raw("<style type=\"text/css\"><![CDATA[");
    svg_.raw(kStyle);
    svg_.raw("]]></style>\n");
  }

  void draw_page(const Page& page, int index, int page_count) {
    open_page(index);
    draw_header(page);
    for (const PlacedHeading& heading : page.headings) draw_heading(heading);
    for (const PlacedCell& cell : page.cells) draw_cell(cell);
    draw_footer(index, page_count);
    svg_.close("svg");
  }

  void open_page(int index) {
    svg_.open("svg", {{"id", "page-" + std::to_string(index + 1)},
                      {"x", "0"},
                      {"y", n(kPageHeight * index)},
                      {"width", n(kPageWidth)},
                      {"height", n(kPageHeight)},
                      {"viewBox", "0 0 " + n(kPageWidth) + " " + n(kPageHeight)}});
    svg_.empty("rect", {{"class", "sheet"},
                        {"x", "0.15"},
                        {"y", "0.15"},
                        {"width", n(kPageWidth - 0.3)},
                        {"height", n(kPageHeight - 0.3)}});
  }

  void draw_header(const Page& page) {
    const ChartLayer& layer = *page.layer;
    svg_.text_element("text",
                      {{"class", "title"}, {"x", n(kMargin)}, {"y", "19"}, {"font-size", "7.5"}},
                      layer.title);
    const bool index = layer.kind == LayerKind::Index;
    std::string subtitle =
        index ? std::to_string(layer.chord_count) + " characters and keys, in character order"
              : std::to_string(layer.chord_count) + (layer.chord_count == 1 ? " chord" : " chords");
    if (page.continued) subtitle += " (continued)";
    svg_.text_element("text",
                      {{"class", "quiet"}, {"x", n(kMargin)}, {"y", "25.5"}, {"font-size", "3.4"}},
                      subtitle + "  \u00b7  Plectrel chord chart");
    if (!index) draw_thumb_buttons(layer.thumbs);
    draw_legend();
    svg_.empty("line", {{"class", "rule"},
                        {"x1", n(kMargin)},
                        {"y1", "38"},
                        {"x2", n(kPageWidth - kMargin)},
                        {"y2", "38"}});
  }

  // The five thumb buttons, the layer's own filled.
  void draw_thumb_buttons(ChordCode thumbs) {
    constexpr double kWidth = 13, kHeight = 5, kGap = 1.6, kTop = 29;
    double x = kMargin;
    for (const ThumbButton& button : kThumbButtons) {
      const bool pressed = (thumbs & button.bit) != 0;
      svg_.empty("rect", {{"class", pressed ? "pill-on" : "pill-off"},
                          {"x", n(x)},
                          {"y", n(kTop)},
                          {"width", n(kWidth)},
                          {"height", n(kHeight)},
                          {"rx", "1.2"}});
      svg_.text_element("text",
                        {{"class", pressed ? "pill-name-on" : "pill-name-off"},
                         {"x", n(x + kWidth / 2)},
                         {"y", n(kTop + 3.6)},
                         {"font-size", "2.7"}},
                        button.name);
      x += kWidth + kGap;
    }
  }

  // How to read a cell's buttons.
  void draw_legend() {
    constexpr double kSize = 3.4, kGap = 0.6, kLeft = 150, kTop = 14;
    const char* columns[] = {"L", "M", "R"};
    for (int b = 0; b < 3; ++b) {
      svg_.text_element("text",
                        {{"class", "label quiet"},
                         {"x", n(kLeft + b * (kSize + kGap) + kSize / 2)},
                         {"y", n(kTop - 1.2)},
                         {"font-size", "2.6"}},
                        columns[b]);
    }
    for (int finger = 0; finger < 4; ++finger) {
      const double y = kTop + finger * (kSize + kGap);
      svg_.text_element(
          "text",
          {{"class", "end quiet"}, {"x", n(kLeft - 1.2)}, {"y", n(y + 2.6)}, {"font-size", "2.6"}},
          std::to_string(finger + 1));
      for (int b = 0; b < 3; ++b) {
        // One pressed button as an example: finger 2 on L.
        const bool pressed = finger == 1 && b == 0;
        svg_.empty("rect", {{"class", pressed ? "on" : "off"},
                            {"x", n(kLeft + b * (kSize + kGap))},
                            {"y", n(y)},
                            {"width", n(kSize)},
                            {"height", n(kSize)},
                            {"rx", "0.6"}});
      }
    }
    const char* lines[] = {"Rows: fingers 1 to 4", "Columns: buttons L, M, R",
                           "Filled: pressed (here 0L00)", "Beside: thumbs S N F C A",
                           "Below: as the keymap writes it"};
    for (int i = 0; i < 5; ++i) {
      svg_.text_element("text",
                        {{"class", "quiet"},
                         {"x", n(kLeft + 14)},
                         {"y", n(kTop + 2.4 + i * 3.5)},
                         {"font-size", "2.6"}},
                        lines[i]);
    }
  }

  void draw_heading(const PlacedHeading& heading) {
    svg_.text_element(
        "text",
        {{"class", "heading"}, {"x", n(kMargin)}, {"y", n(heading.y + 4.4)}, {"font-size", "3.3"}},
        heading.text);
  }

  void draw_cell(const PlacedCell& cell) {
    const ChartEntry& entry = *cell.entry;
    svg_.open("g", {{"id", cell.id}});
    svg_.empty("rect", {{"class", "cell"},
                        {"x", n(cell.x)},
                        {"y", n(cell.y)},
                        {"width", n(kCellWidth)},
                        {"height", n(kCellHeight)},
                        {"rx", "1.2"}});
    draw_finger_buttons(cell.x + kGridInset, cell.y + kGridInset, entry.code);
    draw_thumb_column(cell.x + kThumbLeft, cell.y + kGridInset, entry.code);
    draw_label(cell, entry.label);
    const std::string notation = chord_notation(entry.code);
    const FittedText fitted =
        fit_text(notation, ChartFont::Mono,
                 {kCellWidth - 2 * kGridInset, kNotationSize * kLineHeight, kNotationSize, 1.6, 0});
    svg_.text_element("text",
                      {{"class", "mono code"},
                       {"x", n(cell.x + kGridInset)},
                       {"y", n(cell.y + kNotationBaseline)},
                       {"font-size", n(fitted.font_size)}},
                      notation);
    svg_.close("g");
  }

  void draw_finger_buttons(double left, double top, ChordCode code) {
    for (int finger = 0; finger < 4; ++finger) {
      const auto pressed = static_cast<int>(finger_button(code, finger));  // 0 none, 1 L, 2 M, 3 R
      for (int b = 0; b < 3; ++b) {
        svg_.empty("rect", {{"class", pressed == b + 1 ? "on" : "off"},
                            {"x", n(left + b * (kButton + kButtonGap))},
                            {"y", n(top + finger * (kButton + kButtonGap))},
                            {"width", n(kButton)},
                            {"height", n(kButton)},
                            {"rx", "0.5"}});
      }
    }
  }

  void draw_thumb_column(double left, double top, ChordCode code) {
    for (std::size_t i = 0; i < kThumbButtons.size(); ++i) {
      const ThumbButton& button = kThumbButtons[i];
      const bool pressed = (code & button.bit) != 0;
      const double y = top + static_cast<double>(i) * kThumbPitch;
      svg_.empty("rect", {{"class", pressed ? "pill-on" : "pill-off"},
                          {"x", n(left)},
                          {"y", n(y)},
                          {"width", n(kThumb)},
                          {"height", n(kThumb)},
                          {"rx", "0.5"}});
      svg_.text_element("text",
                        {{"class", pressed ? "pill-name-on" : "pill-name-off"},
                         {"x", n(left + kThumb / 2)},
                         {"y", n(y + kThumb / 2 + kThumbLetterSize * 0.36)},
                         {"font-size", n(kThumbLetterSize)}},
                        std::string(1, button.name[0]));
    }
  }

  void draw_label(const PlacedCell& cell, const ChordLabel& label) {
    const ChartFont font = label.style == LabelStyle::Text ? ChartFont::Mono : ChartFont::Sans;
    const bool one_character = label.style == LabelStyle::Text && is_single_code_point(label.text);
    const double height = label.caption.empty() ? kLabelHeight : kLabelHeight - kCaptionHeight;
    const FittedText fitted =
        fit_text(label.text, font, {kLabelWidth, height, one_character ? 9.0 : 5.6, 2.2, 3.6});
    const double size = fitted.font_size;
    const double block = static_cast<double>(fitted.lines.size()) * size * kLineHeight;
    const double middle = cell.x + kLabelLeft + kLabelWidth / 2;
    if (!label.caption.empty()) {
      svg_.text_element("text",
                        {{"class", "label quiet"},
                         {"x", n(middle)},
                         {"y", n(cell.y + kLabelTop + kLabelHeight - 0.4)},
                         {"font-size", n(kCaptionSize)}},
                        label.caption);
    }
    // Baselines, so that the block of lines sits in the middle of the label area.
    double baseline = cell.y + kLabelTop + (height - block) / 2 + size * 0.86;
    const std::string font_class = font == ChartFont::Mono ? "label mono" : "label";
    for (const std::string& line : fitted.lines) {
      svg_.text_element(
          "text",
          {{"class", font_class}, {"x", n(middle)}, {"y", n(baseline)}, {"font-size", n(size)}},
          line);
      baseline += size * kLineHeight;
    }
  }

  void draw_footer(int index, int page_count) {
    double baseline = 283;
    for (const std::string* note : {&model_.fallback_note, &model_.latch_note}) {
      if (note->empty()) continue;
      const FittedText fitted = fit_text(*note, ChartFont::Sans, {kContentWidth, 3.0, 2.6, 1.6, 0});
      svg_.text_element("text",
                        {{"x", n(kMargin)}, {"y", n(baseline)}, {"font-size", n(fitted.font_size)}},
                        fitted.lines.front());
      baseline += 4.2;
    }
    svg_.text_element("text",
                      {{"class", "end quiet"},
                       {"x", n(kPageWidth - kMargin)},
                       {"y", "292.5"},
                       {"font-size", "2.4"}},
                      "page " + std::to_string(index + 1) + " of " + std::to_string(page_count));
  }

  const ChartModel& model_;
  SvgWriter svg_;
};

}  // namespace

int write_chart_svg(const ChartModel& model, std::ostream& out) {
  return ChartDrawer(model, out).draw();
}

int write_compact_chart_svg(const ChartModel& model, std::ostream& out) {
  return ChartDrawer(model, out).draw_compact();
}

}  // namespace plectrel
