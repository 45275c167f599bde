#pragma once
// A program started in the background with its output in files, waited for with a time limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plectrel::testing {

struct Launch {
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // "NAME=value", the whole environment
  std::string directory;                 // working directory
  std::string stdout_path;
  std::string stderr_path;
};

// Polls `done` every 20 ms until it holds or `limit` has passed; true when it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

class ChildProcess {
 public:
  explicit ChildProcess(const Launch& launch) {
    std::vector<char*> argv, envp;
    for (const auto& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (const auto& var : launch.environment) envp.push_back(const_cast<char*>(var.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(launch.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(launch.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(launch.directory.c_str()) != 0) {
        _exit(127);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~ChildProcess() { kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status once the program has ended within `limit`; nothing while it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit) {
    wait_until([this] { return reaped(WNOHANG); }, limit);
    return status_;
  }

  void kill() {
    if (status_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reaped(0);
  }

 private:
  bool reaped(int options) {
    if (status_) return true;
    int raw = 0;
    pid_t done;
    do {
      done = waitpid(pid_, &raw, options);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return false;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace plectrel::testing
