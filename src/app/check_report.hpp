#pragma once
// --check's report of each keymap line in the form editors and CI read: "PATH:LINE: message",
// the offending token quoted, with a hint where one helps. A chord bound twice in the same file
// is a warning naming both lines; a later file binding a chord again is how keymaps are layered,
// and is not one.
#include <string>
#include <unordered_map>

#include "base/message_sink.hpp"
#include "keymap/keymap_parser.hpp"

namespace plectrel {

class CheckReport final : public LineReport {
 public:
  explicit CheckReport(MessageSink out) : out_(out) {}

  void file_started(const std::string& path) override;
  void rejected(std::int64_t line_number, const Error& fault) override;
  void bound(ChordCode code, std::int64_t line_number) override;

  int warnings() const { return warnings_; }

 private:
  std::string where(int line_number) const;

  MessageSink out_;
  std::string path_;
  std::unordered_map<ChordCode, int> line_of_chord_;  // in the file being read
  int warnings_ = 0;
};

}  // namespace plectrel
