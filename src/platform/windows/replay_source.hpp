#pragma once
// A replay read with ReadFile from a file, or from standard input for "-".
//
// A file on a disk is read where it is asked for: its reads never wait. Anything else (a console,
// a pipe) may keep a read waiting for as long as nobody types or writes, and neither a console
// nor an anonymous pipe can be read overlapped, so such a handle is read on a thread of its own
// (input_reader), and the driver waits for that thread's read together with the process's stop
// event: a stop ends the replay at once, however long the input stays silent.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/replay_source.hpp"
#include "platform/windows/input_reader.hpp"

namespace plectrel {

class WindowsReplaySource final : public ReplaySource {
 public:
  // `stop_event` (a HANDLE of a manual-reset event; may be null) ends the waits for a reader
  // thread's read.
  static Result<std::unique_ptr<WindowsReplaySource>> open(const std::string& path,
                                                           void* stop_event);
  ~WindowsReplaySource() override;
  WindowsReplaySource(const WindowsReplaySource&) = delete;
  WindowsReplaySource& operator=(const WindowsReplaySource&) = delete;

  ReadOutcome read_byte(std::uint8_t& byte) override;
  const std::string& read_error() const override { return error_; }

 private:
  enum class Ownership { Owned, Borrowed };  // standard input is borrowed: it stays open
  WindowsReplaySource(void* handle, Ownership ownership, std::unique_ptr<InputReader> reader)
      : handle_(handle), ownership_(ownership), reader_(std::move(reader)) {}

  // One ReadFile into `arrived_`, here or on the reader thread; false when a stop came first.
  bool read_more(std::uint32_t& got, std::uint32_t& error);

  void* handle_;  // a HANDLE
  Ownership ownership_;
  std::unique_ptr<InputReader> reader_;  // null for a file on a disk
  std::string error_;
  bool ended_ = false;
  std::array<std::uint8_t, 4096> arrived_{};
  std::size_t arrived_count_ = 0;
  std::size_t arrived_next_ = 0;
};

}  // namespace plectrel
