#pragma once
// The real plectrel executable as the tests start it, through ChildProcess: its Launch, a run to
// its end, and its messages after the start-up line.
#include <string>
#include <vector>

#include "support/child_process.hpp"

namespace plectrel::testing {

// plectrel with `args`: standard input from /dev/null, output and errors on pipes.
inline Launch driver_launch(const std::vector<std::string>& args) {
  return launch_of(PLECTREL_EXECUTABLE, args);
}

// Where the driver's messages (its standard error) go when its input and output are pipes.
enum class DriverMessages {
  WithOutput,  // into the output pipe, in order with the trace
  Discarded,   // to /dev/null
};

// plectrel with `args`, its standard input and output on pipes the test holds: the test writes
// the device's bytes (--replay -) and reads the trace as it comes, or lets it pile up.
inline Launch piped_driver_launch(const std::vector<std::string>& args, DriverMessages messages) {
  Launch launch = driver_launch(args);
  launch.stdin_path.clear();
  if (messages == DriverMessages::WithOutput) {
    launch.errors_with_output = true;
  } else {
    launch.stderr_path = "/dev/null";
  }
  return launch;
}

// plectrel with `args` run to its end.
inline Finished run_driver(const std::vector<std::string>& args) {
  return run_to_end(driver_launch(args));
}

// The lines on standard error after the start-up line "plectrel VERSION", which must come
// first; with a line saying so at their head when it does not.
inline std::vector<std::string> driver_messages(const ChildProcess& driver) {
  std::vector<std::string> messages = driver.lines(Channel::Err);
  if (messages.empty() || messages.front() != "plectrel " PLECTREL_VERSION) {
    messages.insert(messages.begin(), "(no start-up line)");
  } else {
    messages.erase(messages.begin());
  }
  return messages;
}

}  // namespace plectrel::testing
