/*
 * Collects the output of a driver run as a child process and splits it into lines that tests can
 * wait for and compare. Reading happens on demand: read_output() polls both pipes and
 * read_available() sorts what arrives into the Stream of its channel, so nothing is gathered
 * between calls. wait_for_line() and reap() drive that loop, and lines() and messages() show what
 * had arrived by the last wait.
 */
#include "support/driver_process.hpp"

#include <poll.h>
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

Launch driver_launch(const std::vector<std::string>& args) {
  Launch launch;
  launch.argv.push_back(PLECTREL_EXECUTABLE);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  return launch;  // output on pipes
}

}  // namespace

DriverProcess::DriverProcess(const std::vector<std::string>& args) : child_(driver_launch(args)) {}

void DriverProcess::read_available(Channel channel) {
  Stream& stream = channel == Channel::Out ? out_ : err_;
  const int descriptor = channel == Channel::Out ? child_.out_pipe() : child_.err_pipe();
  char chunk[4096];
  const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
  if (got < 0 && errno == EINTR) return;
  // End of file and a read error both close the pipe; text without a final newline stays in
  // partial and is not shown by lines().
  if (got <= 0) {
    if (channel == Channel::Out) {
      child_.close_out_pipe();
    } else {
      child_.close_err_pipe();
    }
    return;
  }
  stream.partial.append(chunk, static_cast<std::size_t>(got));
  // A read may stop in mid-line: "ab" followed by "c\nd" gives the line "abc" and keeps "d" in
  // partial for the next read.
  for (std::size_t end; (end = stream.partial.find('\n')) != std::string::npos;) {
    stream.lines.push_back(stream.partial.substr(0, end));
    stream.partial.erase(0, end + 1);
  }
}

bool DriverProcess::read_output(Clock::time_point deadline) {
  // poll() ignores a negative descriptor, so one closed pipe does not disturb waiting on the
  // other.
  pollfd watched[2] = {{child_.out_pipe(), POLLIN, 0}, {child_.err_pipe(), POLLIN, 0}};
  if (watched[0].fd < 0 && watched[1].fd < 0) return false;
  // Rounded up, so that a remaining 0.3 ms waits 1 ms instead of counting as a deadline already
  // reached.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
  if (ready <= 0) return ready < 0 && errno == EINTR;
  // A hang-up counts as well as data, because the read that follows is what notices end of file.
  if (watched[0].revents != 0) read_available(Channel::Out);
  if (watched[1].revents != 0) read_available(Channel::Err);
  return true;
}

bool DriverProcess::wait_for_line(Channel channel, const std::string& line, int count) {
  const Stream& stream = channel == Channel::Out ? out_ : err_;
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    // Lines gathered before this call count too, so a line already seen succeeds without reading.
    if (std::count(stream.lines.begin(), stream.lines.end(), line) >= count) return true;
    if (!read_output(deadline)) return false;
  }
}

std::optional<int> DriverProcess::reap(Clock::time_point deadline) {
  while (!child_.ended()) {
    if (Clock::now() >= deadline) return std::nullopt;
    // Waiting in slices of 20 ms lets the loop check ended() again even while the driver prints
    // nothing.
    if (!read_output(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both pipes at end of file
    }
  }
  // The output the process left in the pipes before it ended.
  while (read_output(Clock::now() + std::chrono::seconds(1))) {
  }
  return child_.exit_status();
}

std::optional<int> DriverProcess::stop_with(int signal_number) {
  child_.send(signal_number);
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
  if (::clock_getcpuclockid(child_.pid(), &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
    fail("process CPU clock");
  }
  return used.tv_sec * 1'000'000'000LL + used.tv_nsec;
}

std::vector<std::string> DriverProcess::open_files() const {
  std::vector<std::string> targets;
  // With an error code, a directory that cannot be opened gives an empty list, and a link that
  // cannot be read gives an empty string.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(
           "/proc/" + std::to_string(child_.pid()) + "/fd", ignored)) {
    targets.push_back(std::filesystem::read_symlink(entry.path(), ignored).string());
  }
  return targets;
}

}  // namespace plectrel::testing
