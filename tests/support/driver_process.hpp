#pragma once
// The real plectrel executable as a child process, its standard output and error read line by
// line. Every wait is bounded: a driver that never says what a test waits for fails the test
// instead of hanging it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace plectrel::testing {

enum class Channel { Out, Err };

class DriverProcess {
 public:
  // Starts PLECTREL_EXECUTABLE with `args`; standard input is /dev/null.
  explicit DriverProcess(const std::vector<std::string>& args);
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  pid_t pid() const { return child_.pid(); }

  // Waits until `line` has been printed on `channel` `count` times in all.
  bool wait_for_line(Channel channel, const std::string& line, int count = 1);

  // Sends `signal_number` and waits for the process to end; its exit status, or nothing when it
  // did not exit normally in time.
  std::optional<int> stop_with(int signal_number);

  // Waits for the process to end by itself; its exit status, as above.
  std::optional<int> wait_for_exit();

  // Every complete line printed so far.
  const std::vector<std::string>& lines(Channel channel) const;

  // The messages on standard error after the start-up line "plectrel VERSION", which must come
  // first; with a line saying so at their head when it does not.
  std::vector<std::string> messages() const;

  // Nanoseconds of CPU time the process has used so far.
  long long cpu_time_ns() const;

  // The targets of the process's open descriptors (for "was the port closed?").
  std::vector<std::string> open_files() const;

 private:
  struct Stream {
    std::string partial;
    std::vector<std::string> lines;
  };
  // Reads what the process has printed, waiting at most until `deadline`. False at the deadline.
  bool read_output(std::chrono::steady_clock::time_point deadline);
  void read_available(Channel channel);
  std::optional<int> reap(std::chrono::steady_clock::time_point deadline);

  ChildProcess child_;
  Stream out_;
  Stream err_;
};

}  // namespace plectrel::testing
