/*
 * Converts a learner's progress to and from its line-based text, names the file that holds it, and
 * merges a session into what the file holds by then. Reading is all or nothing: the first line
 * that breaks the format fails the whole text, so a caller gets no half-filled progress. Merging
 * adds differences rather than totals, which lets several sessions save to one file, and it keeps
 * the bounds that reading checks.
 */
#include "trainer/train_progress.hpp"

#include <algorithm>
#include <cstdio>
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
  // Works byte by byte, so a character of two UTF-8 bytes becomes two underscores.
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

// The format line must come before any other content. Comments and blank lines may precede it, and
// they count in the line numbers of the errors.
Result<TrainProgress> read_progress(std::istream& in) {
  TrainProgress progress;
  bool format_seen = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // The stream may be binary, which leaves the CR of a CR LF line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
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
    // Attempts need no check for being negative, because errors must lie between 0 and them.
    if (!(fields >> record.attempts >> record.errors >> record.packets >> record.streak) ||
        record.errors < 0 || record.errors > record.attempts || record.packets < 0 ||
        record.streak < 0 || record.streak > record.attempts) {
      return line_error(number, "expected: WHAT ATTEMPTS ERRORS PACKETS STREAK");
    }
    std::string rest;
    if (fields >> rest) return line_error(number, "more than five fields");
    // If a piece is listed twice, the later line replaces the earlier.
    progress.pieces[piece] = record;
  }
  // An empty text also ends here, so it is an error and not a fresh start.
  if (!format_seen) return Error{"not a trainer progress file"};
  return progress;
}

namespace {

constexpr std::size_t kPrefixLength = 64;

std::string joined_names(const std::vector<std::string>& keymap_paths) {
  std::string name;
  for (const std::string& path : keymap_paths) {
    if (!name.empty()) name += "+";
    name += file_name_safe(base_name(path));
  }
  return name;
}

// FNV-1a, 64 bits: the same name on every system and in every version.
std::uint64_t name_hash(const std::vector<std::string>& paths) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::string& path : paths) {
    // The line end closes each path, so "a", "bc" and "ab", "c" hash differently.
    for (const char c : path + '\n') {
      // Without the cast a signed `char` above 127 would extend its sign into the upper bits, and
      // the name would differ between systems.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ull;
    }
  }
  return hash;
}

}  // namespace

std::string progress_file_name(const std::vector<std::string>& absolute_keymap_paths) {
  // The names are plain ASCII by now, so the cut cannot split a character.
  std::string prefix = joined_names(absolute_keymap_paths).substr(0, kPrefixLength);
  // Sixteen digits and the closing null.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(name_hash(absolute_keymap_paths)));
  return prefix + "-" + hash + ".progress";
}

std::string old_progress_file_name(const std::vector<std::string>& keymap_paths) {
  return joined_names(keymap_paths) + ".progress";
}

TrainProgress merged_progress(const TrainProgress& now_in_file, const TrainProgress& before,
                              const TrainProgress& after) {
  TrainProgress merged = now_in_file;
  merged.unlocked = std::max(now_in_file.unlocked, after.unlocked);
  for (const auto& [piece, record] : after.pieces) {
    const auto started = before.pieces.find(piece);
    const PieceRecord start = started == before.pieces.end() ? PieceRecord{} : started->second;
    // The file's record then stays whole, including a streak another session has set.
    if (record == start) continue;  // not practised in this session
    PieceRecord& kept = merged.pieces[piece];
    // If a piece had 10 attempts at the start and 13 at the end while the file has reached 15, the
    // file gets 15 + 3 = 18.
    kept.attempts += record.attempts - start.attempts;
    kept.errors += record.errors - start.errors;
    kept.packets += record.packets - start.packets;
    // The file may have been started afresh meanwhile. A session going from 10 attempts to 12, all
    // right, then leaves 2 attempts, and a streak of 12 would be refused by `read_progress`.
    kept.streak = std::min(record.streak, kept.attempts);
  }
  return merged;
}

}  // namespace plectrel
