/*
 * Keeps the trainer's progress on disk between sessions and prints the report on it. Loading and
 * saving leave the text itself to read_progress and write_progress, and handle the file around it.
 * The report ranks the records by practice_weight and looks up a chord for each in the keymap's
 * chord ways.
 */
#include "app/train_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/train_course.hpp"
#include "base/counted.hpp"
#include "base/file_path.hpp"
#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

Error file_error(const std::string& what, const std::string& path, const std::string& why) {
  return Error{"cannot " + what + " " + path + ": " + why};
}

}  // namespace

std::string progress_path(const std::string& state_directory,
                          const std::vector<std::string>& keymap_paths,
                          const std::string& default_keymap_path) {
  return utf8_path(file_path(state_directory) /
                   file_path(progress_file_name(keymap_paths, default_keymap_path)));
}

Result<TrainProgress> load_progress(const std::string& path) {
  std::ifstream in(file_path(path), std::ios::binary);
  if (!in) {
    // Only a file that does not exist counts as a fresh start; any other failure is returned, so
    // that unreadable progress is not mistaken for none.
    if (errno == ENOENT) return TrainProgress{};
    return file_error("read the progress file", path, std::strerror(errno));
  }
  auto progress = read_progress(in);
  if (!progress) return file_error("read the progress file", path, progress.error().message);
  return progress;
}

Status save_progress(const TrainProgress& progress, const std::string& path) {
  const std::filesystem::path file = file_path(path);
  std::error_code failed;
  std::filesystem::create_directories(file.parent_path(), failed);
  if (failed)
    return file_error("make the directory", utf8_path(file.parent_path()), failed.message());
  // In the same directory as the file it replaces, so that the rename below need not cross file
  // systems.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(file_path(temporary), std::ios::binary | std::ios::trunc);
    if (!out) return file_error("write", temporary, std::strerror(errno));
    write_progress(progress, out);
    // Closing flushes the buffer, so that a full disk shows in the check below, before the old
    // file is replaced.
    out.close();
    if (!out) return file_error("write", temporary, std::strerror(errno));
  }
  std::filesystem::rename(file_path(temporary), file, failed);
  if (failed) return file_error("write", path, failed.message());
  return ok_status();
}

void write_progress_report(const TrainProgress& progress, const ChordWays& ways,
                           const std::string& path, std::ostream& out) {
  const TrainCourse course = make_course(ways);
  out << "Trainer progress in " << path << ": " << open_letters(course, progress) << " of "
      << course.letters.size() << " letters open\n";
  if (progress.pieces.empty()) out << "  nothing practised yet\n";
  std::vector<std::pair<std::string, PieceRecord>> pieces(progress.pieces.begin(),
                                                          progress.pieces.end());
  // Equal weights keep the map's order, which is by piece.
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) {
    return practice_weight(&a.second) > practice_weight(&b.second);
  });
  for (const auto& [piece, record] : pieces) {
    const auto found = ways_typing(ways, piece);
    char figures[128];
    // The percentage rounds to nearest by adding half the attempts: 1 wrong of 12 is (100 + 6) /
    // 12 = 8. At 48 packets a second, 540 packets over 12 attempts are 0.94 s each. A record
    // without attempts shows zeros, as there is nothing to divide by.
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
