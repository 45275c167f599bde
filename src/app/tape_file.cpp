#include "app/tape_file.hpp"

#include <cerrno>
#include <cstring>

#include "platform/standard_output_lines.hpp"

namespace plectrel {
namespace {

// A line is at most a chord's notation and the text of a binding's 120 events: far less. A
// buffer this large holds any line whole, so that the flush after it is the line's one write.
constexpr std::size_t kTapeBufferSize = 64 * 1024;

}  // namespace

Result<std::unique_ptr<TapeFile>> TapeFile::open(const std::string& path,
                                                 const MessageSink& messages) {
  if (path == "-") {
    return std::unique_ptr<TapeFile>(new TapeFile(nullptr, false, "standard output", messages));
  }
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    return Error{"cannot open the tape file " + path + ": " + std::strerror(errno)};
  }
  return std::unique_ptr<TapeFile>(new TapeFile(file, true, path, messages));
}

TapeFile::TapeFile(std::FILE* file, bool owned, std::string name, const MessageSink& messages)
    : file_(file),
      owned_(owned),
      can_be_full_(owned && file_can_be_full(file)),
      name_(std::move(name)),
      messages_(messages) {
  if (owned_) {
    buffer_.resize(kTapeBufferSize);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  }
}

TapeFile::~TapeFile() {
  if (file_ != nullptr && owned_) std::fclose(file_);
}

void TapeFile::stop(const std::string& reason) {
  messages_.warning("plectrel: warning: the tape to " + name_ + " stopped: " + reason +
                    "; typing goes on\n");
  if (file_ != nullptr && owned_) std::fclose(file_);
  file_ = nullptr;
  stopped_ = true;
}

void TapeFile::write_line(std::string_view line) {
  if (stopped_) return;
  const LineWrite wrote = owned_ ? write_to_file(line) : write_standard_output_line(line);
  if (wrote.outcome == LineWritten::Failed) stop(wrote.reason);
  if (wrote.outcome == LineWritten::NoRoom && !said_left_out_) {
    said_left_out_ = true;
    messages_.warning(
        "plectrel: warning: the tape's reader is not keeping up: its lines are left out "
        "while it is not; typing goes on\n");
  }
}

LineWrite TapeFile::write_to_file(std::string_view line) {
  // A FIFO's reader that takes nothing (a pager left alone) would hold the typing up.
  if (can_be_full_ && file_has_no_room(file_)) return {LineWritten::NoRoom, {}};
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
  if (written && std::fflush(file_) == 0) return {};
  return {LineWritten::Failed, errno != 0 ? std::strerror(errno) : "the write failed"};
}

}  // namespace plectrel
