// SIGHUP while the driver reads the device: sent by someone, it makes the driver read its keymap
// files again before the next packet; coming because the driver's terminal was closed, it ends
// the driver cleanly, as SIGINT and SIGTERM do.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/device_stream.hpp"
#include "support/driver_process.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;

const std::string kTap = testing::device_packets({0x04, 0x04, 0});

std::ptrdiff_t position_of(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) - lines.begin();
}

TEST(ReloadOnSighup, ReadsTheKeymapAgainBeforeTheNextPacketFromTheDevice) {
  plectrel::testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 0L00 = \"a\"\n");
  testing::PseudoTerminal pty;
  pty.write(testing::idle_probe() + kTap);
  testing::DriverProcess driver({"-f", keymap, "--output", "trace", "--port", pty.path()});
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e"));

  dir.write("k.ini", "0 0L00 = \"b\"\n");
  ASSERT_EQ(::kill(driver.pid(), SIGHUP), 0);
  pty.write(kTap);
  // The tap after the request types the new binding; the note of the reload is a message, on
  // standard error, and the trace stays events only.
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x42 0x30"));
  const auto& lines = driver.lines(Channel::Out);
  EXPECT_LT(position_of(lines, "key up 0x41 0x1e"), position_of(lines, "key down 0x42 0x30"));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(driver.messages(),
            std::vector<std::string>{"Plectrel Keymap: reloaded, 1 bindings, 0 lines rejected"});
  for (const auto& line : lines) {
    EXPECT_TRUE(line.starts_with("chord ") || line.starts_with("key ")) << line;
  }
}

TEST(ReloadOnSighup, KeepsTheKeymapInUseWhenALineIsFaultyOrTheFileIsGone) {
  plectrel::testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 0L00 = \"a\"\n");
  testing::PseudoTerminal pty;
  pty.write(testing::idle_probe() + kTap);
  testing::DriverProcess driver({"-f", keymap, "--output", "trace", "--port", pty.path()});
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e"));

  dir.write("k.ini", "0 0L00 = \"b\"\n0 L000 = entr\n");
  ASSERT_EQ(::kill(driver.pid(), SIGHUP), 0);
  pty.write(kTap);
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e", 2));
  std::filesystem::remove(keymap);
  ASSERT_EQ(::kill(driver.pid(), SIGHUP), 0);
  pty.write(kTap);
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e", 3));

  const auto& lines = driver.lines(Channel::Out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "key down 0x42 0x30"), 0);
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  // The messages, on standard error, in the order of the two requests.
  EXPECT_EQ(
      driver.messages(),
      (std::vector<std::string>{
          "Error in config file, line 2: ENTR is an Invalid Keyword",
          "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line rejected in " + keymap,
          "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open " + keymap +
              " (No such file or directory)"}));
}

// The driver runs in a terminal of its own (a pseudo-terminal it has as its controlling
// terminal); the device is another one.
TEST(ReloadOnSighup, EndsTheDriverWithStatus0WhenItsTerminalCloses) {
  plectrel::testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 0L00 = \"a\"\n");
  testing::PseudoTerminal device;
  device.write(testing::idle_probe() + kTap);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(PLECTREL_EXECUTABLE, PLECTREL_EXECUTABLE, "-f", keymap.c_str(), "--output", "trace",
            "--port", device.path().c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (seen.find("key up 0x41 0x1e") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    char chunk[1024];
    const ssize_t got = ::read(terminal, chunk, sizeof chunk);
    if (got <= 0) break;
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  ASSERT_NE(seen.find("key up 0x41 0x1e"), std::string::npos) << seen;

  ::close(terminal);  // the terminal hangs up: SIGHUP
  int status = 0;
  pid_t ended = 0;
  while (ended == 0 && std::chrono::steady_clock::now() < deadline + testing::kPatience) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the driver kept running after its terminal closed";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace plectrel
