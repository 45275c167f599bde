#pragma once
// Reads a handle that cannot be read overlapped (a console, an anonymous pipe) on a thread of its
// own, one ReadFile at a time, so that the one waiting for a read can give up on a stop request
// instead of waiting for as long as nobody types or writes.
//
// A read that a stop left under way goes on: the next read() takes its bytes. At the end, a read
// still under way is cancelled (CancelSynchronousIo); where that cannot end it, the thread is
// left to the end of the process, with the state it uses, which it shares with this object and
// frees itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/result.hpp"

namespace plectrel {

class InputReader {
 public:
  // What one ReadFile gave.
  struct Read {
    bool succeeded = false;
    std::size_t got = 0;      // bytes delivered
    std::uint32_t error = 0;  // the GetLastError() value when it failed
  };

  // Starts the thread for `input` (a HANDLE); `stop_event` (a HANDLE of a manual-reset event;
  // may be null) ends the waits for its reads.
  static Result<std::unique_ptr<InputReader>> start(void* input, void* stop_event);
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  // One ReadFile of at most into.size() bytes, its bytes copied into `into`; nothing when the
  // stop event was set first.
  std::optional<Read> read(std::span<std::uint8_t> into);

  struct Shared;  // what the thread and this object share

 private:
  InputReader(std::shared_ptr<Shared> shared, void* thread, void* stop_event)
      : shared_(std::move(shared)), thread_(thread), stop_event_(stop_event) {}

  std::shared_ptr<Shared> shared_;
  void* thread_;  // a HANDLE
  void* stop_event_;
  bool reading_ = false;  // a read was asked for and has not been taken
};

}  // namespace plectrel
