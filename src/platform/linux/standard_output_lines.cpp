#include "platform/standard_output_lines.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plectrel {
namespace {

bool is_regular_file(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// A pipe, a socket or a terminal that takes nothing now.
bool has_no_room(int fd) {
  pollfd watched{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready == 0;
}

}  // namespace

LineWrite write_standard_output_line(std::string_view line) {
  constexpr int kOut = STDOUT_FILENO;
  // A file always has room; anything else is asked first. A line shorter than PIPE_BUF goes into
  // a pipe with room whole, in one write.
  if (!is_regular_file(kOut) && has_no_room(kOut)) return {LineWritten::NoRoom, {}};
  while (!line.empty()) {
    const ssize_t wrote = ::write(kOut, line.data(), line.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return {LineWritten::Failed, std::strerror(errno)};
    line.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

bool file_can_be_full(std::FILE* file) {
  return !is_regular_file(::fileno(file));
}

bool file_has_no_room(std::FILE* file) {
  return has_no_room(::fileno(file));
}

}  // namespace plectrel
