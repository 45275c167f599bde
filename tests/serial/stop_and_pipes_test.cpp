// The driver and its pipes: a stop signal ends it within a second even while it is blocked
// writing its trace into a pipe nobody reads; a trace reader that goes away ends it with status
// 0; a recording into a FIFO whose reader went away stops with its message and the driver goes
// on typing.
#include <fcntl.h>
#include <gtest/gtest.h>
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
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Channel;
using testing::ChildProcess;
using testing::device_packets;
using testing::driver_launch;
using testing::DriverMessages;
using testing::kPatience;
using testing::piped_driver_launch;
using testing::WhileWaiting;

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
  ChildProcess driver(piped_driver_launch({"-f", keymap_, "--output", "trace", "--replay", replay},
                                          DriverMessages::Discarded));
  // Full once the pipe holds nearly its capacity (pages partly filled by the last line count
  // whole) and the driver has stopped adding to it for a while.
  const int capacity = fcntl(driver.out_pipe(), F_GETPIPE_SZ);
  const auto give_up = Clock::now() + kPatience;
  int queued = 0;
  int unchanged_looks = 0;
  while (unchanged_looks < 30 && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int now_queued = 0;
    ASSERT_EQ(ioctl(driver.out_pipe(), FIONREAD, &now_queued), 0);
    unchanged_looks = now_queued == queued ? unchanged_looks + 1 : 0;
    queued = now_queued;
  }
  ASSERT_GT(queued, capacity - 8192) << "the driver never filled its trace pipe";
  ASSERT_FALSE(driver.wait_for_exit(std::chrono::milliseconds(0), WhileWaiting::LeaveOutput))
      << "the driver ended by itself";

  const auto sent = Clock::now();
  ASSERT_EQ(kill(driver.pid(), GetParam()), 0);
  EXPECT_EQ(driver.wait_for_exit(std::chrono::ceil<std::chrono::milliseconds>(
                                     sent + std::chrono::seconds(1) - Clock::now()),
                                 WhileWaiting::LeaveOutput),
            0)
      << "still running a second after the signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopWhileTheTracePipeIsFull, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

// The replay's input stays open: only the trace reader's going away can end the driver.
TEST_F(Pipes, ATraceReaderThatGoesAwayEndsTheDriverWithStatus0) {
  ChildProcess driver(piped_driver_launch({"-f", keymap_, "--output", "trace", "--replay", "-"},
                                          DriverMessages::Discarded));
  driver.write_input(taps(1));
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, "key up 0x41 0x1e\n"));
  driver.close_out_pipe();
  driver.write_input(taps(1));
  EXPECT_EQ(driver.wait_for_exit(kPatience, WhileWaiting::LeaveOutput), 0);
}

TEST_F(Pipes, ARecordingWhoseReaderWentAwayStopsAndTheDriverGoesOn) {
  const std::string fifo = dir_.file("record.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // A reader that is there when the driver opens the FIFO, and leaves.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  testing::PseudoTerminal pty;
  pty.write(testing::idle_probe());
  ChildProcess driver(
      driver_launch({"-f", keymap_, "--output", "trace", "--port", pty.path(), "--record", fifo}));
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
