#pragma once
// --tape FILE: the paper tape's lines appended to a file ("-": standard output) as the chords are
// typed, each line in one write, so that "tail -f FILE" shows the tape as it grows and never
// half a line. The tape is a bystander: a write that fails is said once, the tape stops, and
// the typing goes on; on standard output or in a FIFO a line the reader has no room for now is
// left out (said once) rather than waited for.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/message_sink.hpp"
#include "base/result.hpp"
#include "output/chord_tape.hpp"
#include "platform/standard_output_lines.hpp"

namespace plectrel {

class TapeFile final : public TapeLines {
 public:
  // Opens `path` for appending ("-": standard output); a write that fails later is reported
  // on `messages`, once.
  static Result<std::unique_ptr<TapeFile>> open(const std::string& path,
                                                const MessageSink& messages);
  ~TapeFile() override;
  TapeFile(const TapeFile&) = delete;
  TapeFile& operator=(const TapeFile&) = delete;

  void write_line(std::string_view line) override;

 private:
  TapeFile(std::FILE* file, bool owned, std::string name, const MessageSink& messages);

  void stop(const std::string& reason);
  LineWrite write_to_file(std::string_view line);

  std::FILE* file_;   // null for standard output
  bool owned_;        // not standard output
  bool can_be_full_;  // a FIFO or a terminal, whose reader may take nothing for a while
  bool stopped_ = false;
  bool said_left_out_ = false;
  std::vector<char> buffer_;
  std::string name_;
  MessageSink messages_;
};

}  // namespace plectrel
