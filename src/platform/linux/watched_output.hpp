#pragma once
// Standard output whose writes never block for good: a write that finds no room waits until the
// descriptor takes bytes or a stop is requested, and writes at most PIPE_BUF bytes, which a pipe
// that polled writable takes without blocking. So a driver whose trace nobody reads any more
// still ends on SIGTERM. The descriptor itself stays as it is (making it non-blocking would
// change it for every process that shares it, the shell included).
#include <sys/types.h>

#include <array>
#include <optional>
#include <ostream>
#include <streambuf>

#include "platform/watched_output.hpp"

namespace plectrel {

class LinuxWatchedOutput final : public WatchedOutput, private std::streambuf {
 public:
  LinuxWatchedOutput(int descriptor, ProcessEvents& events);
  ~LinuxWatchedOutput() override;
  LinuxWatchedOutput(const LinuxWatchedOutput&) = delete;
  LinuxWatchedOutput& operator=(const LinuxWatchedOutput&) = delete;

  std::ostream& stream() override { return stream_; }
  const std::optional<OutputFailure>& failure() const override { return failure_; }

 private:
  int_type overflow(int_type c) override;
  // Text put into the buffer, written out whenever it is full: the copy of the standard
  // library's does the same from code of its own, which a packet's output would fetch again
  // after every pause.
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;
  // Writes out what the buffer holds; false when it could not.
  bool write_buffer();
  // Waits until the descriptor takes bytes; after a stop request only a short while. False when
  // it does not.
  bool wait_writable();
  // One write that takes what fits now and never waits; -1 with EAGAIN when it would have to.
  ssize_t write_if_room(const char* bytes, std::size_t count);
  bool writable_soon();
  void fail(OutputFailure::Kind kind, int error);

  int descriptor_;
  ProcessEvents& events_;
  std::optional<OutputFailure> failure_;
  bool write_without_waiting_ = true;  // until the descriptor refuses RWF_NOWAIT
  bool never_waits_ = false;           // a regular file: no reader to wait for
  // Large, so that a replay's output leaves in few writes; a packet's lines leave at its end.
  // Left uninitialized: only the bytes put into it are read, and zeroing it would touch its 16
  // pages at every start, also of a driver that types and never writes a line.
  std::array<char, 64 * 1024> buffer_;
  std::ostream stream_;
};

}  // namespace plectrel
