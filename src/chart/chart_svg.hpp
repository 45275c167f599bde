#pragma once
// Drawing the chord chart as SVG 1.1: one A4 portrait page (210 x 297 mm) per layer, more when
// a layer does not fit on one, stacked top to bottom in one document. Each page is a nested
// <svg> element with the id "page-N", so one page can be exported or printed on its own
// (rsvg-convert --export-id page-2 ...).
#include <ostream>

#include "chart/chart_model.hpp"

namespace plectrel {

// Writes the whole document; returns the number of pages.
int write_chart_svg(const ChartModel& model, std::ostream& out);

// The card: every bound chord of the layers (not the index) in small cells with a heading per
// layer, on one A4 page where the cells can be made small enough (about 300 chords), on more
// where they cannot. Same page ids.
int write_compact_chart_svg(const ChartModel& model, std::ostream& out);

}  // namespace plectrel
