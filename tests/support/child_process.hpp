#pragma once
// A program of the test started as a child process: the one way the tests start programs (the
// driver, the simulator, Wine and the Windows programs under it). Standard input comes from a
// file or a pipe the test writes, standard output and error go to files or to pipes the test
// reads. The child gets no
// descriptor of the test beyond those three, so a pseudo-terminal or pipe end the test holds is
// never kept open behind its back. Every wait is bounded.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace plectrel::testing {

// Long enough for a loaded machine; a program that works answers within a second or two.
inline constexpr std::chrono::seconds kPatience{30};

// Polls `done` every 10 ms until it holds or `limit` has passed; true when it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // "NAME=value", the whole environment; the test's own when absent.
  std::optional<std::vector<std::string>> environment;
  std::string directory;                 // working directory; the test's own when empty
  std::string stdin_path = "/dev/null";  // empty: a pipe instead (ChildProcess::in_pipe())
  // Files, created or emptied; an empty path gives a pipe instead (ChildProcess::out_pipe()).
  std::string stdout_path;
  std::string stderr_path;
  // Standard error goes where standard output goes, its messages in order with the output (then
  // stderr_path plays no part).
  bool errors_with_output = false;
};

class ChildProcess {
 public:
  explicit ChildProcess(const Launch& launch) {
    // Everything the child needs is prepared here: between fork and exec only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv;
    for (const auto& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (launch.environment) {
      for (const auto& var : *launch.environment) envp.push_back(const_cast<char*>(var.c_str()));
      envp.push_back(nullptr);
    }
    char* const* environment = launch.environment ? envp.data() : environ;
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    const bool err_pipe = launch.stderr_path.empty() && !launch.errors_with_output;
    if ((launch.stdin_path.empty() && ::pipe2(in, O_CLOEXEC) != 0) ||
        (launch.stdout_path.empty() && ::pipe2(out, O_CLOEXEC) != 0) ||
        (err_pipe && ::pipe2(err, O_CLOEXEC) != 0)) {
      fail("pipe2");
    }
    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
      const int in_fd =
          launch.stdin_path.empty() ? in[0] : ::open(launch.stdin_path.c_str(), O_RDONLY);
      const int out_fd = launch.stdout_path.empty() ? out[1] : open_output(launch.stdout_path);
      const int err_fd = launch.errors_with_output ? out_fd
                         : err_pipe                ? err[1]
                                                   : open_output(launch.stderr_path);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
          ::dup2(err_fd, 2) < 0 ||
          (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0)) {
        ::_exit(127);
      }
      ::close_range(3, ~0u, 0);
      ::execve(argv[0], argv.data(), environment);
      ::_exit(127);
    }
    if (in[0] >= 0) ::close(in[0]);
    if (out[1] >= 0) ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    in_pipe_ = in[1];
    out_pipe_ = out[0];
    err_pipe_ = err[0];
  }
  ~ChildProcess() {
    close_pipe(in_pipe_);
    kill();
    close_pipe(out_pipe_);
    close_pipe(err_pipe_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The write end of the input pipe, -1 where input comes from a file. Closing it ends the
  // program's input.
  int in_pipe() const { return in_pipe_; }
  void close_in_pipe() { close_pipe(in_pipe_); }

  // The read ends of the output pipes, -1 where the output goes to a file. The test may close
  // one once it has read to its end.
  int out_pipe() const { return out_pipe_; }
  int err_pipe() const { return err_pipe_; }
  void close_out_pipe() { close_pipe(out_pipe_); }
  void close_err_pipe() { close_pipe(err_pipe_); }

  void send(int signal_number) {
    if (!wait_status_) ::kill(pid_, signal_number);
  }

  // Whether the program has ended (reaping it if so); does not wait.
  bool ended() { return reaped(WNOHANG); }

  // The exit status once the program has ended within `limit`, or 128 + the signal that ended
  // it; nothing while it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    wait_until([this] { return ended(); }, limit);
    return status_or_signal();
  }

  // Of an ended program: its exit status when it exited, nothing when a signal ended it.
  std::optional<int> exit_status() const {
    if (!wait_status_ || !WIFEXITED(*wait_status_)) return std::nullopt;
    return WEXITSTATUS(*wait_status_);
  }

  std::optional<int> status_or_signal() const {
    if (!wait_status_) return std::nullopt;
    if (WIFEXITED(*wait_status_)) return WEXITSTATUS(*wait_status_);
    return 128 + WTERMSIG(*wait_status_);
  }

  void kill() {
    if (wait_status_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reaped(0);
  }

 private:
  [[noreturn]] static void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }

  static int open_output(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  static void close_pipe(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
  }

  bool reaped(int options) {
    if (wait_status_) return true;
    int raw = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &raw, options);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return false;
    wait_status_ = raw;
    return true;
  }

  pid_t pid_ = -1;
  std::optional<int> wait_status_;
  int in_pipe_ = -1;
  int out_pipe_ = -1;
  int err_pipe_ = -1;
};

}  // namespace plectrel::testing
