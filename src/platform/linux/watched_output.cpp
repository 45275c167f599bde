#include "platform/linux/watched_output.hpp"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace plectrel {
namespace {

// Once a stop has been requested, what the driver still writes (the releases of keys it held,
// the last lines) goes out if the reader takes it within this time; a reader that takes nothing
// does not keep the driver from ending.
constexpr std::chrono::milliseconds kGraceAfterStop{250};

}  // namespace

LinuxWatchedOutput::LinuxWatchedOutput(int descriptor, ProcessEvents& events)
    : descriptor_(descriptor), events_(events), stream_(this) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  struct stat status {};
  never_waits_ = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

LinuxWatchedOutput::~LinuxWatchedOutput() {
  write_buffer();
}

void LinuxWatchedOutput::fail(OutputFailure::Kind kind, int error) {
  failure_ = OutputFailure{kind, std::strerror(error)};
  events_.request_stop();
}

bool LinuxWatchedOutput::wait_writable() {
  pollfd watched[2] = {{events_.descriptor(), POLLIN, 0}, {descriptor_, POLLOUT, 0}};
  for (;;) {
    if (events_.stop_requested()) return writable_soon();
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;  // the write says what is wrong
    if (watched[0].revents & POLLIN) {
      events_.take_pending();
      continue;
    }
    return true;  // writable, or an error (a reader gone) the write reports
  }
}

bool LinuxWatchedOutput::writable_soon() {
  pollfd watched{descriptor_, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&watched, 1, static_cast<int>(kGraceAfterStop.count()));
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

// A pipe takes a write that must not wait without the descriptor being made non-blocking
// (RWF_NOWAIT, which recent kernels accept for pipes). Other outputs, and pipes on older kernels,
// refuse the flag; they are waited for with poll() before each write, as before.
ssize_t LinuxWatchedOutput::write_if_room(const char* bytes, std::size_t count) {
  if (!write_without_waiting_) {
    errno = EAGAIN;
    return -1;
  }
  iovec chunk{const_cast<char*>(bytes), count};
  const ssize_t written = ::pwritev2(descriptor_, &chunk, 1, -1, RWF_NOWAIT);
  if (written < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
    write_without_waiting_ = false;
    errno = EAGAIN;
  }
  return written;
}

// Written at once while the reader keeps up, so that the answer to the device leaves in one
// system call, and a replay's output in writes as large as the buffer; only when the output takes
// nothing now (a full pipe), or refuses to be written so, does the write wait in poll() beside the
// stop signals, and then it writes at most PIPE_BUF bytes, which the pipe takes without blocking.
// A regular file has no reader to wait for: it is written as it is.
bool LinuxWatchedOutput::write_buffer() {
  const char* next = pbase();
  const char* const end = pptr();
  while (next < end && !failure_) {
    const auto left = static_cast<std::size_t>(end - next);
    ssize_t written = write_if_room(next, left);
    if (written < 0 && errno == EAGAIN && never_waits_) {
      written = ::write(descriptor_, next, left);
    } else if (written < 0 && errno == EAGAIN) {
      if (!wait_writable()) break;
      written = ::write(descriptor_, next, std::min<std::size_t>(left, PIPE_BUF));
    }
    if (written > 0) {
      next += written;
    } else if (written < 0 && errno == EPIPE) {
      fail(OutputFailure::Kind::ReaderGone, errno);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      fail(OutputFailure::Kind::WriteFailed, errno);
    }
  }
  // What could not be written is dropped: the driver is stopping, or its output is gone.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return next == end;
}

LinuxWatchedOutput::int_type LinuxWatchedOutput::overflow(int_type c) {
  if (!write_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize LinuxWatchedOutput::xsputn(const char* text, std::streamsize count) {
  std::streamsize put = 0;
  while (put < count) {
    const std::streamsize room = epptr() - pptr();
    if (room == 0) {
      if (!write_buffer()) break;
      continue;
    }
    const std::streamsize part = std::min(room, count - put);
    std::memcpy(pptr(), text + put, static_cast<std::size_t>(part));
    pbump(static_cast<int>(part));
    put += part;
  }
  return put;
}

int LinuxWatchedOutput::sync() {
  return write_buffer() ? 0 : -1;
}

}  // namespace plectrel
