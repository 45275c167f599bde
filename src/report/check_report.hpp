#pragma once
// The report of each keymap line in the form editors and CI read, "PATH:LINE: error: message",
// for --check and for the keymaps read again while the driver runs:
// the offending token quoted, with a hint where one helps. A chord bound twice in the same file
// is a warning naming both lines; a later file binding a chord again is how keymaps are layered,
// and is not one.
#include <string>
#include <unordered_map>

#include "base/message_sink.hpp"
#include "keymap/keymap_parser.hpp"

namespace plectrel {

// Where each chord's binding was read, "PATH:LINE", for the warnings about bindings.
using ChordPlaces = std::unordered_map<ChordCode, std::string>;

// What a chord bound twice in one file is worth saying: --check warns, a reload has only the
// faults to tell.
enum class RepeatedChords { Warn, Allow };

// "PATH:LINE: warning: " for the chord's binding, as `places` knows it.
std::string warning_at(const ChordPlaces& places, ChordCode code);

class CheckReport final : public LineReport {
 public:
  explicit CheckReport(MessageSink out, RepeatedChords repeated = RepeatedChords::Warn)
      : out_(out), repeated_(repeated) {}

  void file_started(const std::string& path) override;
  void rejected(std::int64_t line_number, const Error& fault) override;
  void bound(ChordCode code, std::int64_t line_number) override;

  int warnings() const { return warnings_; }
  // The line each chord was last bound by, across all files.
  const ChordPlaces& places() const { return places_; }

 private:
  std::string where(std::int64_t line_number) const;

  MessageSink out_;
  RepeatedChords repeated_;
  ChordPlaces places_;
  std::string path_;
  std::unordered_map<ChordCode, int> line_of_chord_;  // in the file being read
  int warnings_ = 0;
};

}  // namespace plectrel
