// The driver and its pipes: a stop signal ends it within a second even while it is blocked
// writing its trace into a pipe nobody reads; a trace reader that goes away ends it with status
// 0; a recording into a FIFO whose reader went away stops with its message and the driver goes
// on typing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/device_stream.hpp"
#include "support/driver_process.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Channel;
using testing::device_packets;
using testing::DriverProcess;
using testing::kPatience;

// The driver with its standard input and output on pipes the test holds; standard error is
// thrown away.
testing::Launch piped_launch(const std::vector<std::string>& args) {
  testing::Launch launch;
  launch.argv.push_back(PLECTREL_EXECUTABLE);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stdin_path.clear();
  launch.stderr_path = "/dev/null";
  return launch;
}

class PipedDriver {
 public:
  explicit PipedDriver(const std::vector<std::string>& args) : process_(piped_launch(args)) {}

  pid_t pid() const { return process_.pid(); }
  int output() const { return process_.out_pipe(); }
  void send(const std::string& bytes) {
    ASSERT_EQ(write(process_.in_pipe(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void close_input() { process_.close_in_pipe(); }
  void close_output() { process_.close_out_pipe(); }

  // Reads standard output until it holds `text`.
  bool wait_for(const std::string& text) {
    std::string seen;
    while (seen.find(text) == std::string::npos) {
      pollfd ready{output(), POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(kPatience.count() * 1000)) <= 0) return false;
      char chunk[4096];
      const ssize_t got = read(output(), chunk, sizeof chunk);
      if (got <= 0) return false;
      seen.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
  }

  // The exit status once the process has ended by `deadline`; nothing when it has not, or when
  // it did not exit normally.
  std::optional<int> exit_status_by(Clock::time_point deadline) {
    process_.wait_for_exit(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    return process_.exit_status();
  }

 private:
  testing::ChildProcess process_;
};

std::string taps(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += device_packets({0x04, 0});
  return bytes;
}

class Pipes : public ::testing::Test {
 protected:
  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", testing::kTwoLetterKeymap);
};

class StopWhileTheTracePipeIsFull : public Pipes, public ::testing::WithParamInterface<int> {};

TEST_P(StopWhileTheTracePipeIsFull, EndsTheDriverWithinASecond) {
  // Far more trace than a pipe holds (each tap prints three lines).
  const std::string replay = dir_.write("taps.bin", taps(5000));
  PipedDriver driver({"-f", keymap_, "--output", "trace", "--replay", replay});
  // Full once the pipe holds nearly its capacity (pages partly filled by the last line count
  // whole) and the driver has stopped adding to it for a while.
  const int capacity = fcntl(driver.output(), F_GETPIPE_SZ);
  const auto give_up = Clock::now() + kPatience;
  int queued = 0;
  int unchanged_looks = 0;
  while (unchanged_looks < 30 && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int now_queued = 0;
    ASSERT_EQ(ioctl(driver.output(), FIONREAD, &now_queued), 0);
    unchanged_looks = now_queued == queued ? unchanged_looks + 1 : 0;
    queued = now_queued;
  }
  ASSERT_GT(queued, capacity - 8192) << "the driver never filled its trace pipe";
  ASSERT_FALSE(driver.exit_status_by(Clock::now())) << "the driver ended by itself";

  const auto sent = Clock::now();
  ASSERT_EQ(kill(driver.pid(), GetParam()), 0);
  EXPECT_EQ(driver.exit_status_by(sent + std::chrono::seconds(1)), 0)
      << "still running a second after the signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopWhileTheTracePipeIsFull, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

// The replay's input stays open: only the trace reader's going away can end the driver.
TEST_F(Pipes, ATraceReaderThatGoesAwayEndsTheDriverWithStatus0) {
  PipedDriver driver({"-f", keymap_, "--output", "trace", "--replay", "-"});
  driver.send(taps(1));
  ASSERT_TRUE(driver.wait_for("key up 0x41 0x1e\n"));
  driver.close_output();
  driver.send(taps(1));
  EXPECT_EQ(driver.exit_status_by(Clock::now() + kPatience), 0);
}

TEST_F(Pipes, ARecordingWhoseReaderWentAwayStopsAndTheDriverGoesOn) {
  const std::string fifo = dir_.file("record.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // A reader that is there when the driver opens the FIFO, and leaves.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  testing::PseudoTerminal pty;
  pty.write(testing::idle_probe());
  DriverProcess driver(
      {"-f", keymap_, "--output", "trace", "--port", pty.path(), "--record", fifo});
  pty.write(device_packets({0x04, 0}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e"));
  close(reader);
  pty.write(device_packets({0x08, 0}));
  EXPECT_TRUE(driver.wait_for_line(
      Channel::Err, "plectrel: recording to " + fifo + " stopped: " + std::strerror(EPIPE)));
  EXPECT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x42 0x30"));
  pty.write(device_packets({0x04, 0}));
  EXPECT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e", 2));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
}

}  // namespace
}  // namespace plectrel
