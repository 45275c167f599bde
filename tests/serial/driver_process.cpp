/*
 * Runs the driver executable as a child process with its output on two pipes, and splits what it
 * writes into lines that a test can wait for. Nothing is read in the background: wait_for_line and
 * reap both pump the pipes through read_output, so lines and messages show only what earlier waits
 * collected. Once reap has stored wait_status_, the destructor no longer kills or waits for the
 * process.
 */
#include "driver_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace plectrel::testing {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Runs in the child after the fork and never returns: if the exec fails, the child ends with
// status 127, which the parent sees as an ordinary exit status.
[[noreturn]] void exec_driver(const std::vector<std::string>& args, int out, int err) {
  const int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close_range(3, ~0u, 0);  // nothing of the test's: no terminal, no pipe end
  // execv takes mutable, null-terminated pointers; these point into program and copies, which must
  // stay unchanged until the call.
  std::vector<char*> argv;
  std::string program = PLECTREL_EXECUTABLE;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

DriverProcess::DriverProcess(const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) fail("pipe2");
  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) exec_driver(args, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  // With the parent's write ends closed, the read ends reach end of file once no process holds the
  // child's ends.
  out_.descriptor = out[0];
  err_.descriptor = err[0];
}

DriverProcess::~DriverProcess() {
  if (!wait_status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (out_.descriptor >= 0) ::close(out_.descriptor);
  if (err_.descriptor >= 0) ::close(err_.descriptor);
}

void DriverProcess::read_available(Stream& stream) {
  char chunk[4096];
  const ssize_t got = ::read(stream.descriptor, chunk, sizeof chunk);
  if (got < 0 && errno == EINTR) return;
  if (got <= 0) {
    ::close(stream.descriptor);
    // poll ignores a negative descriptor, so an ended stream drops out while the other is still
    // read.
    stream.descriptor = -1;
    return;
  }
  stream.partial.append(chunk, static_cast<std::size_t>(got));
  // With "ab\ncd" in partial, "ab" becomes a line and "cd" waits for its newline.
  for (std::size_t end; (end = stream.partial.find('\n')) != std::string::npos;) {
    stream.lines.push_back(stream.partial.substr(0, end));
    stream.partial.erase(0, end + 1);
  }
}

// Returns true when another call may bring more, even if no line was completed; false once both
// streams have ended, the deadline has passed or poll fails other than by interruption.
bool DriverProcess::read_output(Clock::time_point deadline) {
  pollfd watched[2] = {{out_.descriptor, POLLIN, 0}, {err_.descriptor, POLLIN, 0}};
  if (watched[0].fd < 0 && watched[1].fd < 0) return false;
  // Rounded up, so that 0.3 ms left polls for 1 ms instead of counting as expired.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
  if (ready <= 0) return ready < 0 && errno == EINTR;
  // Tests for any event, because a closed pipe may report only POLLHUP, and the read must still
  // find its end.
  if (watched[0].revents != 0) read_available(out_);
  if (watched[1].revents != 0) read_available(err_);
  return true;
}

// Counts over all lines since the start, so waiting for a second occurrence takes a count of 2.
bool DriverProcess::wait_for_line(Channel channel, const std::string& line, int count) {
  const Stream& stream = channel == Channel::Out ? out_ : err_;
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    if (std::count(stream.lines.begin(), stream.lines.end(), line) >= count) return true;
    if (!read_output(deadline)) return false;
  }
}

// Keeps reading while it waits, since a child blocked on a full pipe would never exit. An empty
// result means either still running at the deadline or ended by a signal.
std::optional<int> DriverProcess::reap(Clock::time_point deadline) {
  while (!wait_status_) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      wait_status_ = status;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    if (!read_output(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both pipes at end of file
    }
  }
  // The output the process left in the pipes before it ended.
  while (read_output(Clock::now() + std::chrono::seconds(1))) {
  }
  if (!WIFEXITED(*wait_status_)) return std::nullopt;
  return WEXITSTATUS(*wait_status_);
}

std::optional<int> DriverProcess::stop_with(int signal_number) {
  ::kill(pid_, signal_number);
  return wait_for_exit();
}

std::optional<int> DriverProcess::wait_for_exit() {
  return reap(Clock::now() + kPatience);
}

const std::vector<std::string>& DriverProcess::lines(Channel channel) const {
  return channel == Channel::Out ? out_.lines : err_.lines;
}

std::vector<std::string> DriverProcess::messages() const {
  std::vector<std::string> messages = err_.lines;
  if (messages.empty() || messages.front() != "plectrel " PLECTREL_VERSION) {
    messages.insert(messages.begin(), "(no start-up line)");
  } else {
    messages.erase(messages.begin());
  }
  return messages;
}

long long DriverProcess::cpu_time_ns() const {
  clockid_t clock;
  timespec used{};
  if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
    fail("process CPU clock");
  }
  // Two seconds and 5 ns give 2000000005.
  return used.tv_sec * 1'000'000'000LL + used.tv_nsec;
}

std::vector<std::string> DriverProcess::open_files() const {
  std::vector<std::string> targets;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ignored)) {
    targets.push_back(std::filesystem::read_symlink(entry.path(), ignored).string());
  }
  return targets;
}

}  // namespace plectrel::testing
