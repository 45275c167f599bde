/*
 * Carries out what a load-only run asked for and works out its exit status. report_keymaps writes
 * the requested chart and card, prints the listing and ends with the summary; a failed chart
 * clears `sound`, but the later steps still run. The charts and the dump need loaded keymaps,
 * while the character listing and the summary do not wait for that.
 */
#include "report/keymap_report.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "base/counted.hpp"
#include "base/file_path.hpp"
#include "chart/chart_index.hpp"
#include "chart/chart_model.hpp"
#include "chart/chart_svg.hpp"
#include "report/character_report.hpp"
#include "report/dump.hpp"

namespace plectrel {
namespace {

enum class ChartKind {
  Pages,  // a page per layer, then the index
  Card,   // every chord on one page
};

int write_chart_document(ChartKind kind, const Keymaps& keymaps, std::ostream& out) {
  ChartModel model = make_chart_model(keymaps.table);
  if (kind == ChartKind::Card) return write_compact_chart_svg(model, out);
  // The index goes into the model, so it has to be added before the pages are written.
  add_chart_index(model, find_chord_ways(keymaps.table, keymaps.modifiers));
  return write_chart_svg(model, out);
}

bool write_chart(ChartKind kind, const std::string& path, const Keymaps& keymaps,
                 const ReportStreams& streams) {
  // Binary mode keeps line feeds as written on Windows. Opening empties an existing file, so its
  // old chart is gone even if writing then fails.
  std::ofstream file(file_path(path), std::ios::binary | std::ios::trunc);
  if (!file) {
    streams.err.error("plectrel: cannot write the chart to " + path + ": " + std::strerror(errno) +
                      "\n");
    return false;
  }
  const int pages = write_chart_document(kind, keymaps, file);
  // Closing flushes what is still buffered, so a full disk may show only here. Testing the stream
  // before the close could report success for an incomplete chart.
  file.close();
  if (!file) {
    streams.err.error("plectrel: cannot write the chart to " + path + ": " + std::strerror(errno) +
                      "\n");
    return false;
  }
  streams.messages.information(
      std::string(kind == ChartKind::Card ? "Chord card written to " : "Chord chart written to ") +
      path + " (" + counted(pages, "page") + ")\n");
  return true;
}

}  // namespace

int report_keymaps(const KeymapReportRequest& request, const Keymaps& keymaps,
                   const KeymapLoadOutcome& loaded, LayoutQueries& layout,
                   const ReportStreams& streams) {
  // One rejected line or unopened file is enough for exit status 1, even though the bindings that
  // did load are still reported.
  bool sound = loaded.loaded && loaded.rejected_lines == 0 && loaded.unopened_files == 0;
  if (loaded.loaded && request.chart_path &&
      !write_chart(ChartKind::Pages, *request.chart_path, keymaps, streams)) {
    sound = false;
  }
  if (loaded.loaded && request.card_path &&
      !write_chart(ChartKind::Card, *request.card_path, keymaps, streams)) {
    sound = false;
  }
  if (loaded.loaded && request.listing == KeymapListing::Dump) {
    dump_chord_table(keymaps.table, {keymaps.key_names, keymaps.modifiers, layout}, streams.dump);
  }
  if (request.listing == KeymapListing::Characters) {
    streams.messages.information(
        typed_characters_report(loaded.typed_characters, keymaps.key_names));
  }
  streams.messages.information(counted(keymaps.table.bound_count(), "binding") + ", " +
                               counted(loaded.rejected_lines, "line") + " rejected\n");
  return sound ? 0 : 1;
}

}  // namespace plectrel
