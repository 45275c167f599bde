#pragma once
// The simulator's work before it sends anything: load the keymaps, read the script, play it into
// a timeline. Any error stops it here, so a faulty script sends nothing.
#include <istream>
#include <ostream>

#include "platform/result.hpp"
#include "sim/sim_options.hpp"
#include "sim/timeline.hpp"

namespace plectrel::sim {

// Keymap line errors are reported on `messages` as the driver reports them, and loading goes on;
// a keymap that cannot be opened is an error.
Result<Timeline> prepare_timeline(const SimOptions& options, std::istream& script,
                                  std::ostream& messages);

// What --check prints: the script's length in packets and in seconds.
std::string timeline_summary(const Timeline& timeline);

}  // namespace plectrel::sim
