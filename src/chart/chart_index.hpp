#pragma once
// The chart's index: every character and key the loaded chords type, each with the easiest chord
// that types it (as --which finds it), characters first in the order of their codes, then the
// keys by name. Shortcuts only the fallback makes (Ctrl+letter, Alt+Tab) are left to the note on
// the fallback; those bound on their own are listed.
#include "chart/chart_model.hpp"
#include "output/chord_ways.hpp"

namespace plectrel {

// The index as one more layer of the chart; no sections when nothing is typed.
ChartLayer make_chart_index(const ChordWays& ways);

// Appends the index to the model, when there is anything in it.
void add_chart_index(ChartModel& model, const ChordWays& ways);

}  // namespace plectrel
