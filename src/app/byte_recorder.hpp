#pragma once
// --record: every byte read from the device after the probe, appended to a file as it arrives,
// so that a session can be replayed (--replay) and attached to a bug report. Each byte is
// written at once: a session that ends abruptly still leaves a whole record.
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "base/result.hpp"

namespace plectrel {

class ByteRecorder {
 public:
  // Opens `path` for appending; a write that fails later is reported on `err`, once.
  static Result<ByteRecorder> open(const std::string& path, std::ostream& err);

  void record(std::uint8_t byte);
  // Bytes that arrived together, in one write.
  void record(std::span<const std::uint8_t> bytes);

 private:
  ByteRecorder(std::unique_ptr<std::filebuf> file, std::string path, std::ostream& err)
      : file_(std::move(file)), path_(std::move(path)), err_(&err) {}

  std::unique_ptr<std::filebuf> file_;
  std::string path_;
  std::ostream* err_;
};

}  // namespace plectrel
