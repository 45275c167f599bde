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

// The file's name for the keymaps loaded: their file names joined by "+", ".progress" added.
std::string progress_file_name(const std::vector<std::string>& keymap_paths,
                               const std::string& default_keymap_path);

}  // namespace plectrel
