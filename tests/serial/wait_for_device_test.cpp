// --wait through the real executable on pseudo-terminals: the keyboard absent at start, the
// driver says once that it waits, sleeps between its attempts, and types once the keyboard's
// stable name appears; as a service's log would show it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;
using testing::ChildProcess;
using testing::device_packets;
using testing::driver_launch;
using testing::driver_messages;
using testing::idle_probe;
using testing::PseudoTerminal;

const std::string kWaiting = "Plectrel: waiting for the device, looking again once a second";

class WaitForDevice : public ::testing::Test {
 protected:
  std::vector<std::string> driver_args() {
    return {"-f", keymap_, "--output", "trace", "--port", link_, "--wait"};
  }

  // The link appears in one step, as udev makes it.
  void plug_in(const PseudoTerminal& pty) { testing::point_link_at(link_, pty.path()); }

  std::size_t err_line_count(const ChildProcess& driver) {
    return driver.lines(Channel::Err).size();
  }

  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", testing::kTwoLetterKeymap);
  const std::string link_ = dir_.file("plectrel-by-id");
};

TEST_F(WaitForDevice, SaysSoOnceSleepsAndTypesWhenTheKeyboardAppears) {
  ChildProcess driver(driver_launch(driver_args()));
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, kWaiting));
  const std::size_t lines_when_waiting = err_line_count(driver);

  // Three attempts or so. A driver that retried without sleeping would use most of a processor
  // over this time, one that printed per attempt would have said more.
  const long long cpu_before = driver.cpu_time_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  const long long cpu_used = driver.cpu_time_ns() - cpu_before;
  EXPECT_LT(cpu_used, 100'000'000LL) << "processor time while waiting, ns";
  std::cout << "CPU time over 3.2 s of waiting: " << cpu_used / 1000 << " us\n";
  EXPECT_EQ(err_line_count(driver), lines_when_waiting) << "a message per attempt";

  PseudoTerminal keyboard;
  keyboard.write(idle_probe() + device_packets({0x04, 0x04, 0}));
  plug_in(keyboard);
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, "Plectrel found on " + link_));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, testing::kTypedA.back()));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);

  // The not-detected report, the waiting line and the found line; nothing between the last two.
  const auto& err = driver.lines(Channel::Err);
  EXPECT_EQ(driver_messages(driver).front(), "Plectrel not detected");
  EXPECT_EQ(err.size(), lines_when_waiting + 1) << ::testing::PrintToString(err);
  EXPECT_EQ(std::count(err.begin(), err.end(), kWaiting), 1);
}

TEST_F(WaitForDevice, StopsWithStatus0WhileWaiting) {
  ChildProcess driver(driver_launch(driver_args()));
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, kWaiting));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  // Within the pause, not after it: the pause listens for the stop signals.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900));
}

TEST_F(WaitForDevice, WithoutWaitTheDriverEndsWithStatus1) {
  ChildProcess driver(driver_launch({"-f", keymap_, "--output", "trace", "--port", link_}));
  EXPECT_EQ(driver.wait_for_exit(), 1);
  const auto& err = driver.lines(Channel::Err);
  EXPECT_EQ(std::count(err.begin(), err.end(), kWaiting), 0);
}

}  // namespace
}  // namespace plectrel
