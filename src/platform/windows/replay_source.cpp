/*
 * Hands out a replay one byte at a time from a buffer that a single read refills whenever it runs
 * dry. The handle's type, found once in open, decides whether the refill is a direct ReadFile or
 * comes from a reader thread, and read_more hides that choice from read_byte. A refill yields a
 * byte count and an error code; a count of zero ends the source for good, while a stop leaves it
 * able to read again.
 */
#include "platform/windows/replay_source.hpp"

#include <windows.h>

#include "platform/windows/error_text.hpp"
#include "platform/windows/wide_text.hpp"

namespace plectrel {
namespace {

// A pipe whose writer has gone ends like a file. A console read that Ctrl+C cut short reports
// ERROR_OPERATION_ABORTED, as a read cancelled at the end does: the stop that came with it ends
// the replay, which failed at nothing.
bool ends_the_input(DWORD error) {
  // ReadFile at the end of a disk file succeeds with 0 bytes, so ERROR_SUCCESS with nothing
  // delivered is an end too.
  return error == ERROR_SUCCESS || error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ||
         error == ERROR_OPERATION_ABORTED;
}

}  // namespace

Result<std::unique_ptr<WindowsReplaySource>> WindowsReplaySource::open(const std::string& path,
                                                                       void* stop_event) {
  HANDLE handle = nullptr;
  Ownership ownership = Ownership::Borrowed;
  if (path == "-") {
    handle = GetStdHandle(STD_INPUT_HANDLE);
  } else {
    handle = CreateFileW(wide_text(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Error{last_error_text()};
    ownership = Ownership::Owned;
  }
  std::unique_ptr<InputReader> reader;
  // The test is on the handle, not on the path: standard input redirected from a disk file needs
  // no thread, while a named pipe opened by its path does.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    auto started = InputReader::start(handle, stop_event);
    if (!started) {
      // No WindowsReplaySource owns the handle yet, so its destructor cannot close it here.
      if (ownership == Ownership::Owned) CloseHandle(handle);
      return started.error();
    }
    reader = std::move(started.value());
  }
  return std::unique_ptr<WindowsReplaySource>(
      new WindowsReplaySource(handle, ownership, std::move(reader)));
}

WindowsReplaySource::~WindowsReplaySource() {
  reader_.reset();  // its thread reads the handle
  if (ownership_ == Ownership::Owned) CloseHandle(handle_);
}

bool WindowsReplaySource::read_more(std::uint32_t& got, std::uint32_t& error) {
  if (reader_) {
    const auto read = reader_->read(arrived_);
    if (!read) return false;
    got = static_cast<std::uint32_t>(read->got);
    error = read->succeeded ? ERROR_SUCCESS : read->error;
    return true;
  }
  DWORD delivered = 0;
  const bool read =
      ReadFile(handle_, arrived_.data(), static_cast<DWORD>(arrived_.size()), &delivered, nullptr);
  got = delivered;
  error = read ? ERROR_SUCCESS : GetLastError();
  return true;
}

ReadOutcome WindowsReplaySource::read_byte(std::uint8_t& byte) {
  if (arrived_next_ < arrived_count_) {
    byte = arrived_[arrived_next_++];
    return ReadOutcome::Byte;
  }
  if (ended_) return ReadOutcome::Lost;
  std::uint32_t got = 0;
  std::uint32_t error = ERROR_SUCCESS;
  if (!read_more(got, error)) return ReadOutcome::NoData;  // a stop came first
  // Bytes go first even if the read also reported an error, which is looked at only when nothing
  // arrived. Byte 0 is returned here, hence the next index of 1.
  if (got > 0) {
    arrived_count_ = got;
    arrived_next_ = 1;
    byte = arrived_[0];
    return ReadOutcome::Byte;
  }
  if (!ends_the_input(error)) error_ = win32_error_text(error);
  ended_ = true;
  return ReadOutcome::Lost;
}

}  // namespace plectrel
