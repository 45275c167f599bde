/*
 * Turns a learner's progress into text and back, and derives the name of the file that holds it.
 * The writer and the reader share the format line and the field order, so a change to one needs
 * the same change in the other. Reading stops at the first bad line and returns an error with its
 * number instead of partial progress.
 */
#include "app/train_progress.hpp"

#include <sstream>

namespace plectrel {
namespace {

constexpr const char* kFormatLine = "plectrel-train 1";

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only letters, digits and ". _ -" in a file name, whatever the keymap's own name holds.
std::string file_name_safe(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    safe += plain ? c : '_';
  }
  return safe;
}

Error line_error(int number, const std::string& why) {
  return Error{"line " + std::to_string(number) + ": " + why};
}

}  // namespace

void write_progress(const TrainProgress& progress, std::ostream& out) {
  out << "# plectrel trainer progress: what it types, attempts, wrong ones, packets (48 a\n"
         "# second), right ones in a row\n"
      << kFormatLine << "\n"
      << "unlocked " << progress.unlocked << "\n";
  for (const auto& [piece, record] : progress.pieces) {
    out << piece << " " << record.attempts << " " << record.errors << " " << record.packets << " "
        << record.streak << "\n";
  }
}

Result<TrainProgress> read_progress(std::istream& in) {
  TrainProgress progress;
  bool format_seen = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Text with CRLF endings still reads: getline leaves the carriage return on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // The first line that is neither empty nor a comment has to be the format line.
    if (!format_seen) {
      if (line != kFormatLine) return line_error(number, "not a trainer progress file");
      format_seen = true;
      continue;
    }
    std::istringstream fields(line);
    std::string piece;
    fields >> piece;
    if (piece == "unlocked") {
      if (!(fields >> progress.unlocked) || progress.unlocked < 0) {
        return line_error(number, "unlocked needs a count");
      }
      continue;
    }
    PieceRecord record;
    // Neither errors nor streak can exceed the attempts: "12 1 540 5" passes, "3 4 200 0" is
    // refused.
    if (!(fields >> record.attempts >> record.errors >> record.packets >> record.streak) ||
        record.errors < 0 || record.errors > record.attempts || record.packets < 0 ||
        record.streak < 0 || record.streak > record.attempts) {
      return line_error(number, "expected: WHAT ATTEMPTS ERRORS PACKETS STREAK");
    }
    std::string rest;
    if (fields >> rest) return line_error(number, "more than five fields");
    // A piece listed twice keeps its last line.
    progress.pieces[piece] = record;
  }
  // Reached when the input is empty or all comments, which leaves no line number to report.
  if (!format_seen) return Error{"not a trainer progress file"};
  return progress;
}

std::string progress_file_name(const std::vector<std::string>& keymap_paths,
                               const std::string& default_keymap_path) {
  std::string name;
  for (const std::string& path :
       keymap_paths.empty() ? std::vector<std::string>{default_keymap_path} : keymap_paths) {
    // A "+" inside a file name has become "_", so this one only separates names: "my keys.txt" and
    // "b.map" give "my_keys.txt+b.map.progress".
    if (!name.empty()) name += "+";
    name += file_name_safe(base_name(path));
  }
  return name + ".progress";
}

}  // namespace plectrel
