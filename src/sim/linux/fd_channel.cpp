#include "sim/linux/fd_channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/unique_fd.hpp"

namespace plectrel::sim {
namespace {

// How long the end of a session waits for the driver to read the last bytes.
constexpr long long kDrainLimitNs = 5'000'000'000LL;
constexpr long long kDrainPollNs = 10'000'000LL;
constexpr int kEmptyLooks = 5;
constexpr unsigned kPacketsPerLook = 256;

}  // namespace

FdChannel::Woken FdChannel::wait(long long timeout_ns, bool for_writing) {
  pollfd watched[2] = {{signal_fd_, POLLIN, 0}, {fd_, POLLOUT, 0}};
  timespec timeout{static_cast<time_t>(timeout_ns / 1'000'000'000LL),
                   static_cast<long>(timeout_ns % 1'000'000'000LL)};
  while (true) {
    const int ready =
        ppoll(watched, for_writing ? 2 : 1, timeout_ns < 0 ? nullptr : &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Woken::Timeout;
    if (watched[0].revents != 0) return Woken::Signal;
    return Woken::Writable;
  }
}

Progress FdChannel::sleep_until(SimClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - SimClock::now());
  if (left.count() <= 0) return Progress::Going;
  return wait(left.count(), false) == Woken::Signal ? Progress::Interrupted : Progress::Going;
}

bool FdChannel::reader_present() {
  if (kind_ == ChannelKind::Stream) return true;
  pollfd master{fd_, POLLOUT, 0};
  while (poll(&master, 1, 0) < 0 && errno == EINTR) {
  }
  return (master.revents & POLLHUP) == 0;
}

Result<Progress> FdChannel::send(const Packet& packet) {
  // A fast session into a file never waits, so it would not see a signal before its script
  // ends; it looks every few packets (a look per packet would halve its speed).
  if (++packets_since_look_ == kPacketsPerLook) {
    packets_since_look_ = 0;
    if (wait(0, false) == Woken::Signal) return Progress::Interrupted;
  }
  if (kind_ == ChannelKind::PseudoTerminal && !reader_present()) {
    // The driver closed the port: like a serial line nobody listens to, the packets are lost.
    if (!told_closed_) log_ << "plectrel-sim: the port was closed; packets are lost\n";
    told_closed_ = true;
    return Progress::Going;
  }
  std::size_t written = 0;
  while (written < packet.size()) {
    const ssize_t n = write(fd_, packet.data() + written, packet.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      return Error{std::string("cannot write the packets: ") + std::strerror(errno)};
    }
    if (wait(-1, true) == Woken::Signal) return Progress::Interrupted;
  }
  return Progress::Going;
}

Progress FdChannel::drain() {
  if (kind_ == ChannelKind::Stream) return Progress::Going;
  // The bytes the reader has not taken yet wait in the slave side's input queue. Bytes written
  // to the master reach that queue a moment later, so it must stay empty for a while.
  UniqueFd slave(open(slave_path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!slave.valid()) return Progress::Going;  // locked by the reader: cannot look
  int empty_looks = 0;
  for (long long waited = 0; waited < kDrainLimitNs && empty_looks < kEmptyLooks;
       waited += kDrainPollNs) {
    if (wait(kDrainPollNs, false) == Woken::Signal) return Progress::Interrupted;
    int queued = 0;
    if (ioctl(slave.get(), FIONREAD, &queued) != 0) break;
    empty_looks = queued == 0 ? empty_looks + 1 : 0;
  }
  return Progress::Going;
}

}  // namespace plectrel::sim
