#pragma once
// The simulator's work before it sends anything: load the keymaps, read the script, play it into
// a timeline. Any error stops it here, so a faulty script sends nothing.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "sim/timeline.hpp"

namespace plectrel::sim {

// What type steps use: the chords of the keymaps, loaded in order (none: no finder). Keymap line
// errors are reported on `messages` as the driver reports them, and loading goes on; a keymap
// that cannot be opened is an error.
Result<CharacterChordFinder> load_character_chords(const std::vector<std::string>& keymap_paths,
                                                   std::ostream& messages);

// The script read and played, every line of it; the error names each faulty line, one a line,
// as "LINE: error: what is wrong", in the order of the lines.
Result<Timeline> play_script(std::istream& script, const CharacterChordFinder& find_chord);

// What --check prints: the script's length in packets and in seconds.
std::string timeline_summary(const Timeline& timeline);

}  // namespace plectrel::sim
