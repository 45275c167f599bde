#pragma once
// --train and --stats: the trainer's session over the device (or a replay) with the learner's
// progress read from and written back to the state directory, and the report of that progress.
#include <ostream>
#include <string>
#include <vector>

#include "app/startup.hpp"
#include "app/train_progress.hpp"
#include "output/chord_ways.hpp"

namespace plectrel {

// Where the keymaps' progress lives: `state_directory`/the name progress_file_name gives.
std::string progress_path(const std::string& state_directory,
                          const std::vector<std::string>& keymap_paths,
                          const std::string& default_keymap_path);

// The progress in the file, a fresh one when there is no file yet, or why it cannot be read.
Result<TrainProgress> load_progress(const std::string& path);

// Writes the file whole (through a temporary file beside it, so that a stop midway leaves the
// old one), making the directory first.
Status save_progress(const TrainProgress& progress, const std::string& path);

// --stats: one line per thing practised, the weakest first, with the weight the trainer gives it.
void write_progress_report(const TrainProgress& progress, const ChordWays& ways,
                           const std::string& path, std::ostream& out);

}  // namespace plectrel
