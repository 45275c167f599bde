#pragma once
// Runs a piece of a test in a child process without root's privileges. Tests run as root, and
// root reads a file whatever its permission bits say; a test of an unreadable file must drop to
// an ordinary user first. Not root already: the child simply keeps its user.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace plectrel::testing {

struct ChildResult {
  int status = -1;      // the child's exit status; -1 when it did not exit normally
  std::string text;     // what `body` returned
  std::string problem;  // why the child could not run `body`, if it could not
};

// `body` runs in the child and returns its exit status and a text for the parent. A raw fork,
// not ChildProcess (which starts programs): `body` is the test's own code, run in the child's
// copy of the test's memory once it has given up root.
inline ChildResult run_as_nobody(const std::function<std::pair<int, std::string>()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {-1, "", std::string("pipe: ") + std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) return {-1, "", std::string("fork: ") + std::strerror(errno)};
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0 || ::setuid(0) == 0) {
        const std::string why = std::string("cannot drop to nobody: ") + std::strerror(errno);
        [[maybe_unused]] auto ignored = ::write(pipe_ends[1], why.data(), why.size());
        ::_exit(125);
      }
    }
    const auto [status, text] = body();
    for (std::size_t written = 0; written < text.size();) {
      const ssize_t got = ::write(pipe_ends[1], text.data() + written, text.size() - written);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      written += static_cast<std::size_t>(got);
    }
    ::_exit(status);
  }
  ::close(pipe_ends[1]);
  ChildResult result;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_ends[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (result.status == 125) result.problem = result.text;
  return result;
}

}  // namespace plectrel::testing
