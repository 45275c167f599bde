#include "platform/linux/replay_source.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plectrel {

Result<std::unique_ptr<LinuxReplaySource>> LinuxReplaySource::open(const std::string& path,
                                                                   ProcessEvents& events) {
  if (path == "-") {
    return std::unique_ptr<LinuxReplaySource>(new LinuxReplaySource(STDIN_FILENO, false, events));
  }
  int descriptor;
  do {
    // Non-blocking: a FIFO with no writer yet would hold the open past every stop request; the
    // reads wait for its bytes in wait_readable, beside the stop signals.
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return Error{std::strerror(errno)};
  return std::unique_ptr<LinuxReplaySource>(new LinuxReplaySource(descriptor, true, events));
}

LinuxReplaySource::~LinuxReplaySource() {
  if (owned_) ::close(descriptor_);
}

bool LinuxReplaySource::wait_readable() {
  pollfd watched[2] = {{events_.descriptor(), POLLIN, 0}, {descriptor_, POLLIN, 0}};
  for (;;) {
    if (events_.stop_requested()) return false;
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // A descriptor poll cannot watch: the read says what is wrong with it.
    if (ready < 0) return true;
    if (watched[0].revents & POLLIN) {
      events_.take_pending();
      continue;
    }
    return true;  // data, end of file or an error: the read tells
  }
}

ReadOutcome LinuxReplaySource::read_byte(std::uint8_t& byte) {
  if (arrived_.take(byte)) return ReadOutcome::Byte;
  if (ended_) return ReadOutcome::Lost;
  if (!wait_readable()) return ReadOutcome::NoData;
  // Whatever has arrived: a pipe's read returns what it holds, at once.
  errno = 0;
  const Refill refill = arrived_.refill(descriptor_, byte);
  if (refill == Refill::Byte) return ReadOutcome::Byte;
  if (refill == Refill::NoData) return ReadOutcome::NoData;
  if (errno != 0) error_ = std::strerror(errno);  // a read error, not the end of the file
  ended_ = true;
  return ReadOutcome::Lost;
}

ReadOutcome LinuxReplaySource::read_bytes(std::span<std::uint8_t> buffer, std::size_t& count) {
  count = arrived_.take(buffer);
  if (count > 0) return ReadOutcome::Byte;
  if (ended_) return ReadOutcome::Lost;
  if (!wait_readable()) return ReadOutcome::NoData;
  errno = 0;
  const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
  if (got > 0) {
    count = static_cast<std::size_t>(got);
    return ReadOutcome::Byte;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return ReadOutcome::NoData;
  if (got < 0) error_ = std::strerror(errno);  // a read error, not the end of the file
  ended_ = true;
  return ReadOutcome::Lost;
}

}  // namespace plectrel
