#pragma once
// A replay read with ReadFile from a file, or from standard input for "-". A read that waits
// (a pipe that stays silent) is not cut short by a stop request; the stop is looked at between
// two reads.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/replay_source.hpp"

namespace plectrel {

class WindowsReplaySource final : public ReplaySource {
 public:
  static Result<std::unique_ptr<WindowsReplaySource>> open(const std::string& path);
  ~WindowsReplaySource() override;
  WindowsReplaySource(const WindowsReplaySource&) = delete;
  WindowsReplaySource& operator=(const WindowsReplaySource&) = delete;

  ReadOutcome read_byte(std::uint8_t& byte) override;
  const std::string& read_error() const override { return error_; }

 private:
  WindowsReplaySource(void* handle, bool owned) : handle_(handle), owned_(owned) {}

  void* handle_;  // a HANDLE
  bool owned_;    // false for standard input, which stays open
  std::string error_;
  bool ended_ = false;
  std::array<std::uint8_t, 4096> arrived_{};
  std::size_t arrived_count_ = 0;
  std::size_t arrived_next_ = 0;
};

}  // namespace plectrel
