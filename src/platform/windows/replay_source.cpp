#include "platform/windows/replay_source.hpp"

#include <windows.h>

#include "platform/windows/error_text.hpp"
#include "platform/windows/wide_text.hpp"

namespace plectrel {

Result<std::unique_ptr<WindowsReplaySource>> WindowsReplaySource::open(const std::string& path) {
  if (path == "-") {
    return std::unique_ptr<WindowsReplaySource>(
        new WindowsReplaySource(GetStdHandle(STD_INPUT_HANDLE), false));
  }
  HANDLE handle =
      CreateFileW(wide_text(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Error{last_error_text()};
  return std::unique_ptr<WindowsReplaySource>(new WindowsReplaySource(handle, true));
}

WindowsReplaySource::~WindowsReplaySource() {
  if (owned_) CloseHandle(handle_);
}

ReadOutcome WindowsReplaySource::read_byte(std::uint8_t& byte) {
  if (arrived_next_ < arrived_count_) {
    byte = arrived_[arrived_next_++];
    return ReadOutcome::Byte;
  }
  if (ended_) return ReadOutcome::Lost;
  DWORD got = 0;
  const bool read =
      ReadFile(handle_, arrived_.data(), static_cast<DWORD>(arrived_.size()), &got, nullptr);
  if (read && got > 0) {
    arrived_count_ = got;
    arrived_next_ = 1;
    byte = arrived_[0];
    return ReadOutcome::Byte;
  }
  // A pipe whose writer has gone ends like a file; anything else is a failed read.
  const DWORD error = read ? ERROR_SUCCESS : GetLastError();
  if (error != ERROR_SUCCESS && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
    error_ = win32_error_text(error);
  }
  ended_ = true;
  return ReadOutcome::Lost;
}

}  // namespace plectrel
