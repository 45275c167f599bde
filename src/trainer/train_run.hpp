#pragma once
// --train and --stats: the trainer's session over the device (or a replay) with the learner's
// progress read from and written back to the state directory, and the report of that progress.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/message_sink.hpp"
#include "base/result.hpp"
#include "keymap/keymaps.hpp"
#include "output/chord_ways.hpp"
#include "trainer/train_course.hpp"
#include "trainer/train_progress.hpp"

namespace plectrel {

// Where the keymaps' progress lives: `state_directory`/the name progress_file_name gives for
// the keymaps' absolute paths.
std::string progress_path(const std::string& state_directory,
                          const std::vector<std::string>& keymap_paths,
                          const std::string& default_keymap_path);

// The file of the old name (old_progress_file_name) in the same folder, which a first session
// carries over.
std::string old_progress_path(const std::string& state_directory,
                              const std::vector<std::string>& keymap_paths,
                              const std::string& default_keymap_path);

// The file --stats reports: `path`, or until a session has carried it over, the old one.
std::string progress_to_report(const std::string& path, const std::string& old_path);

// The progress in the file, a fresh one when there is no file yet, or why it cannot be read.
Result<TrainProgress> load_progress(const std::string& path);

// A trainer session's progress file, found and checked before the session starts.
struct ProgressFile {
  std::string path;        // the file written: a symbolic link's target
  TrainProgress at_start;  // what the session starts from
};

// Before the session: a symbolic link is followed; a directory in the file's place is an error;
// the folder is made and must take the lock file (so that a folder that cannot be written is
// said now, not after the session); the file of the old name is carried over; a file that is
// no progress is moved aside to NAME.bad-YYYYMMDD-HHMMSS, said on `messages`, and the trainer
// starts afresh.
Result<ProgressFile> open_progress_file(const std::string& path, const std::string& old_path,
                                        const MessageSink& messages);

// After it: the session's progress (from file.at_start to `after`) merged, under the lock, into
// the file as it is now, which another session may have saved meanwhile; written to a new file,
// synced and renamed over the old one.
Status save_progress(const ProgressFile& file, const TrainProgress& after,
                     const MessageSink& messages);

// The bytes of the file at `path`, read whole; the error is the reason why they could not be.
using TextFileReader = std::function<Result<std::string>(const std::string& path)>;

// The same through the C++ library, which waits for the file as long as it takes.
Result<std::string> read_text_file(const std::string& path);

// --train-text: the drill of the text in `path`, read by `read`; what no chord types is left out
// and said on `messages`. A file that cannot be read, or holds nothing to type, is an error.
Result<TextDrill> read_text_drill(const std::string& path, const ChordWays& ways,
                                  const MessageSink& messages,
                                  const TextFileReader& read = read_text_file);

// --stats: one line per thing practised, the weakest first, with the weight the trainer gives it.
void write_progress_report(const TrainProgress& progress, const ChordWays& ways,
                           const std::string& path, std::ostream& out);

}  // namespace plectrel
