/*
 * Keeps the trainer's progress on disk across sessions, reads the learner's own text, and prints
 * the progress report. A session gets its path, opens the file with `open_progress_file`, and
 * hands the returned `ProgressFile` back to `save_progress`, which needs the starting progress in
 * it to work out what the session added. Opening and saving take the lock before they read, and
 * both move a damaged file aside. The report's way in, `progress_to_report` and `load_progress`,
 * changes nothing on disk.
 */
#include "trainer/train_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/counted.hpp"
#include "base/file_path.hpp"
#include "keymap/chord_notation.hpp"
#include "platform/file_store.hpp"
#include "trainer/train_course.hpp"

namespace plectrel {
namespace {

Error file_error(const std::string& what, const std::string& path, const std::string& why) {
  return Error{"cannot " + what + " " + path + ": " + why};
}

}  // namespace

namespace {

// Both path functions go through here, so running without a keymap and naming the default one lead
// to the same progress.
std::vector<std::string> keymaps_read(const std::vector<std::string>& keymap_paths,
                                      const std::string& default_keymap_path) {
  return keymap_paths.empty() ? std::vector<std::string>{default_keymap_path} : keymap_paths;
}

// "./k.ini", "k.ini" and a link to it are one keymap; one that is missing still has a name.
std::string absolute_path(const std::string& path) {
  std::error_code failed;
  // The result is hashed into the file name, so different spellings of one path must come out
  // equal. If links cannot be resolved, the fallback tidies the path by its text alone.
  std::filesystem::path found = std::filesystem::weakly_canonical(file_path(path), failed);
  if (failed) found = std::filesystem::absolute(file_path(path), failed).lexically_normal();
  return utf8_path(found);
}

// A symbolic link (or a chain of them) stands for the file it names, which is the one read and
// replaced; the link stays.
std::filesystem::path followed(std::filesystem::path path) {
  // The bound ends a circle of links; the path reached by then is returned as it is.
  constexpr int kMostLinks = 40;
  for (int i = 0; i < kMostLinks; ++i) {
    std::error_code failed;
    if (!std::filesystem::is_symlink(path, failed)) return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, failed);
    if (failed) return path;
    // A relative target counts from the link's own folder, not from the working directory: a link
    // /s/a to ../d/b leads to /s/../d/b.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

// Looks at the entry itself without following it, so a link whose target is missing still counts
// as there.
bool is_there(const std::filesystem::path& path) {
  std::error_code failed;
  return std::filesystem::exists(std::filesystem::symlink_status(path, failed));
}

// NAME.bad-YYYYMMDD-HHMMSS in local time; "-2", "-3" ... when that is taken.
std::filesystem::path aside_name(const std::filesystem::path& file) {
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  // Without a local time the stamp stays empty, and the numbering below still finds a free name.
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  }
  const std::string base = utf8_path(file) + ".bad-" + stamp;
  std::filesystem::path aside = file_path(base);
  for (int n = 2; is_there(aside); ++n) aside = file_path(base + "-" + std::to_string(n));
  return aside;
}

// The progress in `file`, or a fresh one when it is no progress: then it is moved aside.
Result<TrainProgress> read_or_move_aside(const std::filesystem::path& file,
                                         const MessageSink& messages) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // Only a missing file means a fresh start. Any other failure is an error, because taking it
    // for empty progress would let a later save replace records that are merely unreadable at the
    // moment.
    if (errno == ENOENT) return TrainProgress{};
    return file_error("read the progress file", utf8_path(file), std::strerror(errno));
  }
  auto progress = read_progress(in);
  if (progress) return progress;
  // Windows does not normally rename a file that is still open.
  in.close();
  const std::filesystem::path aside = aside_name(file);
  std::error_code failed;
  std::filesystem::rename(file, aside, failed);
  // Going on here would leave the damaged file in place to be overwritten by the next save.
  if (failed) {
    return file_error("move aside the damaged progress file", utf8_path(file), failed.message());
  }
  messages.warning("plectrel: warning: " + utf8_path(file) + " is no trainer progress file (" +
                   progress.error().message + "); it was moved to " + utf8_path(aside) +
                   " and the trainer starts afresh\n");
  return TrainProgress{};
}

}  // namespace

std::string progress_path(const std::string& state_directory,
                          const std::vector<std::string>& keymap_paths,
                          const std::string& default_keymap_path) {
  std::vector<std::string> absolute;
  for (const std::string& path : keymaps_read(keymap_paths, default_keymap_path)) {
    absolute.push_back(absolute_path(path));
  }
  return utf8_path(file_path(state_directory) / file_path(progress_file_name(absolute)));
}

// The old name is built from the paths as given, without resolving links, since it must match the
// name already on disk.
std::string old_progress_path(const std::string& state_directory,
                              const std::vector<std::string>& keymap_paths,
                              const std::string& default_keymap_path) {
  return utf8_path(file_path(state_directory) / file_path(old_progress_file_name(keymaps_read(
                                                    keymap_paths, default_keymap_path))));
}

std::string progress_to_report(const std::string& path, const std::string& old_path) {
  std::error_code failed;
  // The new path is followed first, so a link to a file not yet written does not hide the old
  // progress. The old file is only reported here; moving it is left to `open_progress_file`.
  const bool only_old = !is_there(followed(file_path(path))) &&
                        std::filesystem::is_regular_file(file_path(old_path), failed);
  return only_old ? old_path : path;
}

// Reads without a lock and leaves a damaged file where it is, returning the error instead. A
// missing file gives fresh progress.
Result<TrainProgress> load_progress(const std::string& path) {
  std::error_code failed;
  // On Linux a directory can be opened as a stream and fails only when read, which would look like
  // a damaged file.
  if (std::filesystem::is_directory(file_path(path), failed)) {
    return file_error("read the progress file", path, "it is a directory");
  }
  std::ifstream in(file_path(path), std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return TrainProgress{};
    return file_error("read the progress file", path, std::strerror(errno));
  }
  auto progress = read_progress(in);
  if (!progress) return file_error("read the progress file", path, progress.error().message);
  return progress;
}

Result<ProgressFile> open_progress_file(const std::string& path, const std::string& old_path,
                                        const MessageSink& messages) {
  // The lock, the rename and the later save all use the followed path, so sessions that reach one
  // file through different links share one lock, and the links survive.
  const std::filesystem::path file = followed(file_path(path));
  std::error_code failed;
  if (std::filesystem::is_directory(file, failed)) {
    return Error{"the progress file " + utf8_path(file) +
                 " is a directory: move it away, and the trainer keeps its progress there"};
  }
  // A FIFO or a device there would be waited for or read without end, past every stop request.
  using std::filesystem::file_type;
  // `none` means the status could not be read; that is left to the steps below, which report their
  // own errors.
  if (const file_type kind = std::filesystem::status(file, failed).type();
      kind != file_type::not_found && kind != file_type::none && kind != file_type::regular) {
    return Error{"the progress file " + utf8_path(file) +
                 " is not a regular file: move it away, and the trainer keeps its progress there"};
  }
  // Must come before the lock, whose file lies in the same folder. A folder that already exists is
  // no error.
  std::filesystem::create_directories(file.parent_path(), failed);
  if (failed) {
    return file_error("make the folder for the progress", utf8_path(file.parent_path()),
                      failed.message());
  }
  auto lock = lock_file(utf8_path(file) + ".lock");
  if (!lock) return Error{"the progress cannot be kept: " + lock.error().message};
  // The first session under the bounded name takes the old file's progress along.
  const std::filesystem::path old_file = file_path(old_path);
  // Checked after the lock is taken, so of two first sessions only one moves the old file. A file
  // already under the new name is never replaced by the old one.
  if (!old_path.empty() && !is_there(file) && old_file != file &&
      std::filesystem::is_regular_file(old_file, failed)) {
    std::filesystem::rename(old_file, file, failed);
    if (failed) {
      return file_error("carry over the progress file", old_path, failed.message());
    }
  }
  auto progress = read_or_move_aside(file, messages);
  if (!progress) return progress.error();
  // This copy of the progress is the baseline that `save_progress` subtracts.
  return ProgressFile{utf8_path(file), std::move(progress.value())};
}

// Meant for one save per opened file: `at_start` is not moved forward, so a second call with the
// same `file` would add the session's attempts again.
Status save_progress(const ProgressFile& file, const TrainProgress& after,
                     const MessageSink& messages) {
  const std::filesystem::path path = file_path(file.path);
  std::error_code failed;
  // The folder may have been removed during the session.
  std::filesystem::create_directories(path.parent_path(), failed);
  if (failed) {
    return file_error("make the folder for the progress", utf8_path(path.parent_path()),
                      failed.message());
  }
  auto lock = lock_file(file.path + ".lock");
  if (!lock) return lock.error();
  // Read again under the lock, because another session may have saved since the start. If the file
  // was damaged meanwhile, it is moved aside and the merge holds only what this session added.
  auto now_in_file = read_or_move_aside(path, messages);
  if (!now_in_file) return now_in_file.error();
  std::ostringstream text;
  write_progress(merged_progress(now_in_file.value(), file.at_start, after), text);
  return replace_file(file.path, text.str());
}

// The error is the bare reason; `read_text_drill` adds the path. Binary reading keeps CR bytes,
// which `make_text_drill` drops.
Result<std::string> read_text_file(const std::string& path) {
  std::ifstream in(file_path(path), std::ios::binary);
  if (!in) return Error{std::strerror(errno)};
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return Error{std::strerror(errno)};
  return text;
}

Result<TextDrill> read_text_drill(const std::string& path, const ChordWays& ways,
                                  const MessageSink& messages, const TextFileReader& read) {
  const auto text = read(path);
  if (!text) return file_error("read the text to practise", path, text.error().message);
  TextDrill drill = make_text_drill(text.value(), ways);
  // Warned before the check for an empty drill, so a learner whose text has no typable piece also
  // sees which pieces were left out.
  if (!drill.untypable.empty()) {
    std::string left_out;
    for (const std::string& piece : drill.untypable) left_out += " " + piece;
    messages.warning("plectrel: warning: no chord of the keymaps types" + left_out +
                     ": left out of " + path + "\n");
  }
  if (drill.words.empty()) return Error{"nothing in " + path + " that the keymaps type"};
  return drill;
}

void write_progress_report(const TrainProgress& progress, const ChordWays& ways,
                           const std::string& path, std::ostream& out) {
  const TrainCourse course = make_course(ways);
  out << "Trainer progress in " << path << ": "
      << open_summary(course, open_letters(course, progress)) << "\n";
  if (progress.pieces.empty()) out << "  nothing practised yet\n";
  std::vector<std::pair<std::string, PieceRecord>> pieces(progress.pieces.begin(),
                                                          progress.pieces.end());
  // The weakest come first. The map cannot be ordered by weight, hence the copy, and the stable
  // sort keeps its order by name among equal weights.
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
    return practice_weight(&a.second) > practice_weight(&b.second);
  });
  for (const auto& [piece, record] : pieces) {
    const auto found = ways_typing(ways, piece);
    char figures[128];
    // Half the attempts are added before the integer division to round the percentage: 2 wrong of
    // 3 give (200 + 1) / 3 = 67. A record may hold zero attempts, so both divisions are guarded.
    std::snprintf(
        figures, sizeof figures, ", %d wrong (%d%%), %.2f s each, weight %.1f%s", record.errors,
        record.attempts == 0 ? 0 : (100 * record.errors + record.attempts / 2) / record.attempts,
        record.attempts == 0 ? 0.0 : static_cast<double>(record.packets) / record.attempts / 48.0,
        practice_weight(&record), is_sure(record) ? ", sure" : "");
    out << "  " << piece << "  "
        << (found.empty() ? "(no chord)" : chord_notation(found.front()->chord)) << "  "
        << counted(record.attempts, "try", "tries") << figures << "\n";
  }
}

}  // namespace plectrel
