#pragma once
// What the trainer remembers of a learner, per keymap, in a text file of the state directory
// ($XDG_STATE_HOME/plectrel/ on Linux, %LOCALAPPDATA%\plectrel\ on Windows):
//
//   # plectrel trainer progress
//   plectrel-train 1
//   unlocked 6
//   e 12 1 540 5
//   t 9 3 610 0
//
// After the format line and the number of letters unlocked, one line per thing practised: what
// it types as --which writes it ("e", "{SPACE}"), the attempts, the wrong ones among them, the
// packets the attempts took in all (48 a second), and the right attempts in a row at the end.
// Lines starting with "#" are comments.
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace plectrel {

struct PieceRecord {
  int attempts = 0;
  int errors = 0;
  std::int64_t packets = 0;
  int streak = 0;  // right attempts in a row, the latest last

  friend bool operator==(const PieceRecord&, const PieceRecord&) = default;
};

struct TrainProgress {
  int unlocked = 0;  // letters of the course open to practice; 0 before the first session
  std::map<std::string, PieceRecord> pieces;

  friend bool operator==(const TrainProgress&, const TrainProgress&) = default;
};

void write_progress(const TrainProgress& progress, std::ostream& out);

// The progress the text holds, or which line is not of the format.
Result<TrainProgress> read_progress(std::istream& in);

// The file's name for the keymaps loaded, given by their absolute paths: a readable prefix
// (their file names joined by "+", cut to 64 bytes), "-", a hash of the whole paths in 16 hex
// digits, ".progress": "plec_defaults.ini-3f09c1a2b4d5e6f7.progress". Bounded whatever the
// keymaps, and two keymaps of one name in two folders have two files.
std::string progress_file_name(const std::vector<std::string>& absolute_keymap_paths);

// The name the files had before: the file names joined by "+", ".progress" added (unbounded,
// and one for all keymaps of the same name). Read once, to carry the progress over.
std::string old_progress_file_name(const std::vector<std::string>& keymap_paths);

// What the file holds after a session that started from `before` and ended with `after`, with
// `now_in_file` the file as it is now (another session may have saved since): the session's
// attempts, errors and packets added to the file's, its right ones in a row where it practised,
// the larger number of letters open.
TrainProgress merged_progress(const TrainProgress& now_in_file, const TrainProgress& before,
                              const TrainProgress& after);

}  // namespace plectrel
