#pragma once
// What the load-only modes do once the keymaps are loaded: --chart writes the chord chart,
// --dump prints the chord table as a keymap, and all of them, --check included, end with the
// summary line "N bindings, M lines rejected".
#include <optional>
#include <ostream>
#include <string>

#include "base/message_sink.hpp"
#include "keymap/keymaps.hpp"

namespace plectrel {

// What the report lists before its summary line.
enum class KeymapListing {
  None,        // the charts alone
  Dump,        // --dump: the chord table as a keymap
  Characters,  // --check: the characters beyond ASCII and how each is typed
};

struct KeymapReportRequest {
  KeymapListing listing = KeymapListing::None;
  std::optional<std::string> chart_path;  // --chart
  std::optional<std::string> card_path;   // --chart-compact
};

struct ReportStreams {
  MessageSink messages;  // start-up messages and the summary
  std::ostream& dump;    // the --dump text
  MessageSink err;
};

// Returns the exit status: 1 when a named keymap or every keymap could not be opened, a line was
// rejected or the chart could not be written, else 0.
int report_keymaps(const KeymapReportRequest& request, const Keymaps& keymaps,
                   const KeymapLoadOutcome& loaded, LayoutQueries& layout,
                   const ReportStreams& streams);

}  // namespace plectrel
