// The process's signals on Linux. SIGHUP asks for a reload, which the running driver carries out
// before the next packet; but when the driver's terminal is closed, SIGHUP still ends it, as it
// ends any program. SIGINT and SIGTERM end a replay as they end a live run, with status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/process_events.hpp"
#include "support/child_process.hpp"
#include "support/device_stream.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

// The real executable with its standard input on a pipe, and its standard output and error on
// another, the messages in order with the trace.
testing::Launch driver_launch(const std::vector<std::string>& args) {
  testing::Launch launch;
  launch.argv.push_back(PLECTREL_EXECUTABLE);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.stdin_path.clear();
  launch.errors_with_output = true;
  return launch;
}

class Driver {
 public:
  explicit Driver(const std::vector<std::string>& args) : process_(driver_launch(args)) {}

  bool started() const { return process_.pid() > 0; }
  pid_t pid() const { return process_.pid(); }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(process_.in_pipe(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  void close_input() { process_.close_in_pipe(); }

  // Reads the driver's output until it holds `text`; gives up after a minute without output,
  // so that a fault fails the test instead of hanging it.
  bool wait_for(const std::string& text) {
    while (seen_.find(text, searched_from_) == std::string::npos) {
      pollfd ready{process_.out_pipe(), POLLIN, 0};
      if (poll(&ready, 1, 60000) <= 0) return false;
      char chunk[4096];
      const ssize_t got = read(process_.out_pipe(), chunk, sizeof chunk);
      if (got <= 0) return false;
      seen_.append(chunk, static_cast<std::size_t>(got));
    }
    searched_from_ = seen_.find(text, searched_from_) + text.size();
    return true;
  }

  // -1 when the driver did not exit normally within the tests' patience.
  int exit_status() {
    process_.wait_for_exit(testing::kPatience);
    return process_.exit_status().value_or(-1);
  }

  const std::string& output() const { return seen_; }

 private:
  testing::ChildProcess process_;
  std::string seen_;
  std::size_t searched_from_ = 0;
};

constexpr const char* kTypedA = "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n";
constexpr const char* kTypedB = "chord 0x0004\nkey down 0x42 0x30\nkey up 0x42 0x30\n";

TEST(ReloadSignal, ReloadsTheKeymapDuringAReplayBeforeTheNextPacket) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", "0 0L00 = \"a\"\n");
  Driver driver({"--output", "trace", "-f", keymap, "--replay", "-"});
  ASSERT_TRUE(driver.started());
  driver.send(testing::device_packets({0, 4, 4, 0}));
  ASSERT_TRUE(driver.wait_for(kTypedA)) << driver.output();

  dir.write("keymap.ini", "0 0L00 = \"b\"\n");
  ASSERT_EQ(kill(driver.pid(), SIGHUP), 0);
  // The driver sits in a read; the reload comes with the next packet, before it is handled.
  driver.send(testing::device_packets({4, 4, 0}));
  EXPECT_TRUE(driver.wait_for("Plectrel Keymap: reloaded, 1 bindings, 0 lines rejected\n" +
                              std::string(kTypedB)))
      << driver.output();

  // A faulty line, then the file gone: each time the table in use stays whole.
  dir.write("keymap.ini", "0 0L00 = \"a\"\n0 M000 = nokey\n");
  ASSERT_EQ(kill(driver.pid(), SIGHUP), 0);
  driver.send(testing::device_packets({4, 0}));
  EXPECT_TRUE(
      driver.wait_for("Error in config file, line 2: NOKEY is an Invalid Keyword\n"
                      "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line "
                      "rejected in " +
                      keymap + "\n" + kTypedB))
      << driver.output();
  std::filesystem::remove(keymap);
  ASSERT_EQ(kill(driver.pid(), SIGHUP), 0);
  driver.send(testing::device_packets({4, 0}));
  EXPECT_TRUE(
      driver.wait_for("Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open " +
                      keymap + " (No such file or directory)\n" + kTypedB))
      << driver.output();
  driver.close_input();
  EXPECT_EQ(driver.exit_status(), 0);
}

// When the terminal that the driver runs in goes away, SIGHUP ends the driver: it must not stay
// behind, typing, without its console. It ends as a live run ends on SIGHUP, with status 0.
TEST(ReloadSignal, StillEndsTheDriverWhenItsTerminalCloses) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", "0 0L00 = \"a\"\n");
  const std::string fifo = dir.file("device");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0) << std::strerror(errno);
  if (pid == 0) {
    execl(PLECTREL_EXECUTABLE, PLECTREL_EXECUTABLE, "--output", "trace", "-f", keymap.c_str(),
          "--replay", fifo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const int device = open(fifo.c_str(), O_WRONLY);  // waits until the driver opens it
  ASSERT_GE(device, 0) << std::strerror(errno);
  const std::string tap = testing::device_packets({0, 4, 4, 0});
  ASSERT_EQ(write(device, tap.data(), tap.size()), static_cast<ssize_t>(tap.size()));
  // Its trace on the terminal shows that the driver is past start-up and listening.
  std::string seen;
  while (seen.find("key up 0x41 0x1e") == std::string::npos) {
    pollfd ready{terminal, POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, 60000), 0) << seen;
    char chunk[1024];
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    ASSERT_GT(got, 0) << seen;
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  close(terminal);  // the terminal hangs up: SIGHUP
  close(device);    // had the driver survived, the end of its replay would end it normally
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

class StopSignalInReplay : public ::testing::TestWithParam<int> {};

// The replay waits on a pipe that stays open and silent; the signal alone ends it.
TEST_P(StopSignalInReplay, EndsItWithStatus0) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", "0 0L00 = \"a\"\n");
  Driver driver({"--output", "trace", "-f", keymap, "--replay", "-"});
  ASSERT_TRUE(driver.started());
  driver.send(testing::device_packets({0, 4, 4, 0}));
  ASSERT_TRUE(driver.wait_for(kTypedA)) << driver.output();
  ASSERT_EQ(kill(driver.pid(), GetParam()), 0);
  EXPECT_EQ(driver.exit_status(), 0);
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
