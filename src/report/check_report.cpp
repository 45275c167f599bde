/*
 * Reports rejected keymap lines and, if asked to, chords bound twice in one file, and remembers
 * where each chord was last bound. file_started has to come before a file's other calls: it sets
 * the path they print and forgets the previous file's chords. The places outlive the file, so
 * warning_at can point at a binding afterwards.
 */
#include "report/check_report.hpp"

#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

// A start-up message without its "Error in config file, line N: " and its line feed, for the
// faults that have no fuller text.
std::string without_line_prefix(const std::string& message) {
  const auto colon = message.find(": ");
  std::string text = colon == std::string::npos ? message : message.substr(colon + 2);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string warning_at(const ChordPlaces& places, ChordCode code) {
  const auto place = places.find(code);
  return (place == places.end() ? std::string("plectrel") : place->second) + ": warning: ";
}

void CheckReport::file_started(const std::string& path) {
  path_ = path;
  line_of_chord_.clear();
}

void CheckReport::rejected(std::int64_t line_number, const Error& fault) {
  const std::string text = fault.detail.empty() ? without_line_prefix(fault.message) : fault.detail;
  out_.error(where(line_number) + "error: " + text + "\n");
}

void CheckReport::bound(ChordCode code, std::int64_t line_number) {
  places_[code] = path_ + ":" + std::to_string(line_number);
  // try_emplace leaves an existing entry alone, so `earlier` still holds the old line for the
  // warning.
  const auto [earlier, first_time] = line_of_chord_.try_emplace(code, line_number);
  if (first_time || repeated_ == RepeatedChords::Allow) return;
  out_.warning(where(line_number) + "warning: chord " + chord_notation(code) +
               " is bound again; this line replaces line " + std::to_string(earlier->second) +
               "\n");
  earlier->second = line_number;
  ++warnings_;
}

std::string CheckReport::where(std::int64_t line_number) const {
  return path_ + ":" + std::to_string(line_number) + ": ";
}

}  // namespace plectrel
