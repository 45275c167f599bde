#pragma once
// What the load-only modes do once the keymaps are loaded: --chart writes the chord chart,
// --dump prints the chord table as a keymap, and all of them, --check included, end with the
// summary line "N bindings, M lines rejected".
#include <ostream>

#include "app/command_line.hpp"
#include "app/startup.hpp"
#include "base/message_sink.hpp"

namespace plectrel {

struct ReportStreams {
  MessageSink messages;  // start-up messages and the summary
  std::ostream& dump;    // the --dump text
  MessageSink err;
};

// Returns the exit status: 1 when a named keymap or every keymap could not be opened, a line was
// rejected or the chart could not be written, else 0.
int report_keymaps(const CommandLine& line, const Keymaps& keymaps, const KeymapLoadOutcome& loaded,
                   InputServices& layout, const ReportStreams& streams);

}  // namespace plectrel
