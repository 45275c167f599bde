#pragma once
// A real executable with its standard output and error on a pseudo-terminal, as in a user's
// terminal: what it writes is read as it comes (a thread drains the terminal, so the program
// never waits for the test), with the terminal's CR LF line ends turned back into LF.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plectrel::testing {

class TerminalChild {
 public:
  // `environment`: variables set for the program only, as NAME and value.
  TerminalChild(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    if (pid_ > 0) reader_ = std::thread([this] { drain(); });
  }

  ~TerminalChild() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      wait_for_exit();
    }
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }

  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // The exit status, or -1 when it was killed or did not end within 30 seconds.
  int wait_for_exit() {
    if (status_) return *status_;
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
        status_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (reader_.joinable()) reader_.join();  // the terminal ends with the program's output
    return *status_;
  }

  int stop_with(int signal_number) {
    kill(pid_, signal_number);
    return wait_for_exit();
  }

  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

  // Waits until the output holds `text`; false when 30 seconds pass first.
  bool wait_for_output(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  void drain() {
    char buffer[4096];
    for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\r') output_ += buffer[i];
      }
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::optional<int> status_;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace plectrel::testing
