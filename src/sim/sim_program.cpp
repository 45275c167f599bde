/*
 * Prepares what a session plays, without sending anything. load_character_chords reads keymaps
 * into a finder from characters to chords, play_script uses such a finder to turn a script into a
 * timeline, and timeline_summary tells how long that timeline lasts.
 */
#include "sim/sim_program.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "keymap/keymap_loader.hpp"
#include "keymap/keymaps.hpp"
#include "layout/us_layout_services.hpp"
#include "sim/character_chords.hpp"
#include "sim/session.hpp"

namespace plectrel::sim {
Result<CharacterChordFinder> load_character_chords(const std::vector<std::string>& paths,
                                                   std::ostream& messages) {
  // An empty finder is no error here: only a type step needs one, and type_text reports its
  // absence.
  if (paths.empty()) return CharacterChordFinder();
  UsLayoutOnly layout;
  Keymaps keymaps(layout);
  KeymapContext context{keymaps.table, keymaps.key_names, keymaps.modifiers, layout, messages};
  for (const std::string& path : paths) {
    // Cleared so that a value left by an earlier call is not shown as the reason this keymap did
    // not open.
    errno = 0;
    const KeymapLoad load = load_keymap(path, context);
    if (load.outcome == KeymapLoad::Outcome::ReadFailed) {
      return Error{"cannot read the keymap " + path + ": " + load.reason};
    }
    if (!load.opened()) {
      return Error{"cannot open the keymap " + path +
                   (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string())};
    }
  }
  // The finder shares ownership of the chords, so they outlive this function and last as long as
  // any copy of the finder.
  auto chords = std::make_shared<const CharacterChords>(keymaps, layout);
  return CharacterChordFinder([chords](char c) { return chords->chord_for(c); });
}

Result<Timeline> play_script(std::istream& script, const CharacterChordFinder& find_chord) {
  ScriptReading reading = read_script(script);
  // The steps that could be read are played too, so that one run names every fault.
  Timeline timeline = build_timeline(reading.steps, find_chord, reading.faults);
  if (reading.faults.empty()) return timeline;
  std::stable_sort(reading.faults.begin(), reading.faults.end(),
                   [](const ScriptFault& a, const ScriptFault& b) { return a.line < b.line; });
  std::string message;
  for (const ScriptFault& fault : reading.faults) {
    if (!message.empty()) message += "\n";
    message += std::to_string(fault.line) + ": error: " + fault.message;
  }
  return Error{message};
}

std::string timeline_summary(const Timeline& timeline) {
  // With 120 packets the sum is (120 + 24) / 48, shown as 3.0 s. The tail sent after the script is
  // not counted.
  const long long packets = timeline.packet_count();
  char text[160];
  std::snprintf(text, sizeof text,
                "%lld packets after %d of lead-in: %.1f s at the device's %d packets a second\n",
                packets, kLeadInPackets,
                static_cast<double>(packets + kLeadInPackets) / kPacketsPerSecond,
                kPacketsPerSecond);
  return text;
}

}  // namespace plectrel::sim
