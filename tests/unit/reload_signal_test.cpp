// The process's signals on Linux. SIGHUP asks for a reload, which the running driver carries out
// before the next packet (that the closing of its terminal still ends it is tested with the
// serial link). SIGINT and SIGTERM end a replay as they end a live run, with status 0.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/process_events.hpp"
#include "support/child_process.hpp"
#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;
using testing::ChildProcess;
using testing::DriverMessages;
using testing::kPatience;
using testing::piped_driver_launch;
using testing::WhileWaiting;

constexpr const char* kTypedA = "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n";
constexpr const char* kTypedB = "chord 0x0004\nkey down 0x42 0x30\nkey up 0x42 0x30\n";

// Starts `driver` replaying its standard input with `keymap` (finger 2 on L types "a"), and has
// it type "a" once.
void start_replay_typing_a(const std::string& keymap, std::optional<ChildProcess>& driver) {
  driver.emplace(piped_driver_launch(
      std::vector<std::string>{"--output", "trace", "-f", keymap, "--replay", "-"},
      DriverMessages::WithOutput));
  ASSERT_GT(driver->pid(), 0);
  driver->write_input(testing::device_packets({0, 4, 4, 0}));
  ASSERT_TRUE(driver->wait_for_text(Channel::Out, kTypedA)) << driver->text(Channel::Out);
}

TEST(ReloadSignal, ReloadsTheKeymapDuringAReplayBeforeTheNextPacket) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", "0 0L00 = \"a\"\n");
  std::optional<ChildProcess> started;
  ASSERT_NO_FATAL_FAILURE(start_replay_typing_a(keymap, started));
  ChildProcess& driver = *started;

  dir.write("keymap.ini", "0 0L00 = \"b\"\n");
  ASSERT_EQ(kill(driver.pid(), SIGHUP), 0);
  // The driver sits in a read; the reload comes with the next packet, before it is handled.
  driver.write_input(testing::device_packets({4, 4, 0}));
  EXPECT_TRUE(driver.wait_for_text(
      Channel::Out,
      "Plectrel Keymap: reloaded, 1 binding, 0 lines rejected\n" + std::string(kTypedB)))
      << driver.text(Channel::Out);

  // A faulty line, then the file gone: each time the table in use stays whole.
  dir.write("keymap.ini", "0 0L00 = \"a\"\n0 M000 = nokey\n");
  ASSERT_EQ(kill(driver.pid(), SIGHUP), 0);
  driver.write_input(testing::device_packets({4, 0}));
  EXPECT_TRUE(driver.wait_for_text(
      Channel::Out, keymap + ":2: error: \"NOKEY\" is not a key name\n" +
                        "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line "
                        "rejected in " +
                        keymap + "\n" + kTypedB))
      << driver.text(Channel::Out);
  std::filesystem::remove(keymap);
  ASSERT_EQ(kill(driver.pid(), SIGHUP), 0);
  driver.write_input(testing::device_packets({4, 0}));
  EXPECT_TRUE(driver.wait_for_text(
      Channel::Out, "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open " +
                        keymap + " (No such file or directory)\n" + kTypedB))
      << driver.text(Channel::Out);
  driver.close_in_pipe();
  EXPECT_EQ(driver.wait_for_exit(kPatience, WhileWaiting::LeaveOutput), 0);
}

class StopSignalInReplay : public ::testing::TestWithParam<int> {};

// The replay waits on a pipe that stays open and silent; the signal alone ends it.
TEST_P(StopSignalInReplay, EndsItWithStatus0) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", "0 0L00 = \"a\"\n");
  std::optional<ChildProcess> driver;
  ASSERT_NO_FATAL_FAILURE(start_replay_typing_a(keymap, driver));
  ASSERT_EQ(kill(driver->pid(), GetParam()), 0);
  EXPECT_EQ(driver->wait_for_exit(kPatience, WhileWaiting::LeaveOutput), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalInReplay, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

bool blocked(int signal_number) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

TEST(ReloadSignal, ListensUntilTheListenerIsGone) {
  {
    auto events = LinuxProcessEvents::listen();
    ASSERT_TRUE(events) << events.error().message;
    EXPECT_FALSE(events.value()->take_reload_request());
    raise(SIGHUP);
    raise(SIGHUP);
    events.value()->take_pending();
    EXPECT_TRUE(events.value()->take_reload_request());  // two signals before a look: one reload
    EXPECT_FALSE(events.value()->take_reload_request());
    EXPECT_FALSE(events.value()->stop_requested());
    raise(SIGTERM);
    events.value()->wait(std::chrono::seconds(30));  // ends on the stop, at once
    EXPECT_TRUE(events.value()->stop_requested());
    EXPECT_TRUE(blocked(SIGHUP) && blocked(SIGTERM) && blocked(SIGINT));
  }
  EXPECT_FALSE(blocked(SIGHUP) || blocked(SIGTERM) || blocked(SIGINT));
  struct sigaction action {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace plectrel
