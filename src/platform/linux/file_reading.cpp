#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.hpp"
#include "platform/platform.hpp"

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;

FileReading failed(FileReading::Outcome outcome, std::string bytes = {}) {
  return {outcome, std::move(bytes), std::strerror(errno)};
}

// What poll waits before it gives up: no limit (-1) without a deadline, else what is left of
// it, rounded up so that the wait never ends just short of it.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

FileReading read_whole_file(const std::string& path, const FileReadLimits& limits,
                            ProcessEvents& events) {
  // Non-blocking: a FIFO opened for reading would otherwise wait in open() for a writer, and a
  // terminal for its carrier, past every stop request. O_NOCTTY: a terminal read as a file does
  // not become the driver's controlling terminal.
  int opened;
  do {
    opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return failed(FileReading::Outcome::NotOpened);
  const UniqueFd file(opened);
  FileReading reading;
  char block[65536];
  bool told_waiting = false;
  // The file is polled before each read: a FIFO that has had no writer yet reads as its end,
  // while poll waits for that writer (and then tells its end as a hang-up).
  pollfd watched[2] = {{events.descriptor(), POLLIN, 0}, {file.get(), POLLIN, 0}};
  while (reading.bytes.size() < limits.most) {
    if (events.stop_requested())
      return {FileReading::Outcome::Stopped, std::move(reading.bytes), {}};
    const int timeout = told_waiting ? poll_timeout(limits.deadline) : 0;
    const int ready = ::poll(watched, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return failed(FileReading::Outcome::ReadFailed, std::move(reading.bytes));
    if (ready == 0) {
      if (told_waiting) return {FileReading::Outcome::TimedOut, std::move(reading.bytes), {}};
      told_waiting = true;
      if (limits.waiting) limits.waiting();
      continue;
    }
    if ((watched[0].revents & POLLIN) != 0) events.take_pending();
    if (watched[1].revents == 0) continue;
    const std::size_t wanted =
        std::min<std::uint64_t>(sizeof block, limits.most - reading.bytes.size());
    const ssize_t got = ::read(file.get(), block, wanted);
    if (got > 0) {
      reading.bytes.append(block, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR && errno != EAGAIN) {
      return failed(FileReading::Outcome::ReadFailed, std::move(reading.bytes));
    }
  }
  return reading;
}

}  // namespace plectrel
