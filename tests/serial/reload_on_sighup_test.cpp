// SIGHUP while the driver reads the device: sent by someone, it makes the driver read its keymap
// files again before the next packet; coming because the driver's terminal was closed, it ends
// the driver cleanly, as SIGINT and SIGTERM do, whether it reads a port or replays a stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;
using testing::driver_launch;
using testing::driver_messages;

const std::string kTap = testing::device_packets({0x04, 0x04, 0});

std::ptrdiff_t position_of(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) - lines.begin();
}

class ReloadOnSighup : public ::testing::Test {
 protected:
  // The driver on `pty_`, with `keymap_` binding finger 2 on L to "a", having typed it once.
  void start_typing_a() {
    pty_.write(testing::idle_probe() + kTap);
    driver_.emplace(driver_launch(
        std::vector<std::string>{"-f", keymap_, "--output", "trace", "--port", pty_.path()}));
    ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e"));
  }

  // Asks for a reload, then taps the chord again.
  void reload_then_tap() {
    ASSERT_EQ(::kill(driver_->pid(), SIGHUP), 0);
    pty_.write(kTap);
  }

  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", "0 0L00 = \"a\"\n");
  testing::PseudoTerminal pty_;
  std::optional<testing::ChildProcess> driver_;
};

TEST_F(ReloadOnSighup, ReadsTheKeymapAgainBeforeTheNextPacketFromTheDevice) {
  ASSERT_NO_FATAL_FAILURE(start_typing_a());
  dir_.write("k.ini", "0 0L00 = \"b\"\n");
  ASSERT_NO_FATAL_FAILURE(reload_then_tap());
  // The tap after the request types the new binding; the note of the reload is a message, on
  // standard error, and the trace stays events only.
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x42 0x30"));
  const auto& lines = driver_->lines(Channel::Out);
  EXPECT_LT(position_of(lines, "key up 0x41 0x1e"), position_of(lines, "key down 0x42 0x30"));
  EXPECT_EQ(driver_->stop_with(SIGTERM), 0);
  EXPECT_EQ(driver_messages(*driver_),
            std::vector<std::string>{"Plectrel Keymap: reloaded, 1 binding, 0 lines rejected"});
  for (const auto& line : lines) {
    EXPECT_TRUE(line.starts_with("chord ") || line.starts_with("key ")) << line;
  }
}

TEST_F(ReloadOnSighup, KeepsTheKeymapInUseWhenALineIsFaultyOrTheFileIsEmptiedOrGone) {
  ASSERT_NO_FATAL_FAILURE(start_typing_a());
  dir_.write("k.ini", "0 0L00 = \"b\"\n0 L000 = entr\n");
  ASSERT_NO_FATAL_FAILURE(reload_then_tap());
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e", 2));
  // An editor that empties the file and has not written it yet.
  dir_.write("k.ini", "");
  ASSERT_NO_FATAL_FAILURE(reload_then_tap());
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e", 3));
  std::filesystem::remove(keymap_);
  ASSERT_NO_FATAL_FAILURE(reload_then_tap());
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e", 4));

  const auto& lines = driver_->lines(Channel::Out);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "key down 0x42 0x30"), 0);
  EXPECT_EQ(driver_->stop_with(SIGTERM), 0);
  // The messages, on standard error, in the order of the two requests.
  EXPECT_EQ(driver_messages(*driver_),
            (std::vector<std::string>{
                keymap_ + ":2: error: \"ENTR\" is not a key name; did you mean \"ENTER\"?",
                "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line rejected in " +
                    keymap_,
                "Plectrel Keymap: not reloaded: " + keymap_ +
                    " has no bindings now; the keymap in use is kept",
                "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open " +
                    keymap_ + " (No such file or directory)"}));
}

// When the terminal the driver runs in goes away, SIGHUP ends the driver, whether it reads a
// port or replays a stream: it must not stay behind, typing, without its console. It ends as a
// live run ends on SIGHUP, with status 0. Its device stays open and silent meanwhile, so that
// nothing else ends it.
TEST(HangUp, EndsTheDriverWithStatus0WhetherItReadsAPortOrAReplay) {
  plectrel::testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 0L00 = \"a\"\n");
  const std::string stream = testing::idle_probe() + kTap;
  testing::PseudoTerminal port;
  port.write(stream);
  // A FIFO replayed, open here for reading as well, so that opening it waits for nobody.
  const std::string fifo = dir.file("replayed");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const int replayed = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(replayed, 0) << std::strerror(errno);
  ASSERT_EQ(::write(replayed, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));

  struct Source {
    const char* option;
    std::string path;
  };
  for (const Source& source : {Source{"--port", port.path()}, Source{"--replay", fifo}}) {
    SCOPED_TRACE(source.option);
    // The driver in a terminal of its own: its controlling terminal, with its standard input,
    // output and error.
    testing::Launch launch =
        driver_launch({"-f", keymap, "--output", "trace", source.option, source.path});
    launch.terminal = testing::OnTerminal::AllStreams;
    testing::ChildProcess driver(launch);
    ASSERT_GT(driver.pid(), 0);
    // Its trace on the terminal shows that the driver is past start-up and reading.
    ASSERT_TRUE(driver.wait_for_text(Channel::Terminal, "key up 0x41 0x1e"))
        << driver.text(Channel::Terminal);
    driver.hang_up();
    EXPECT_EQ(driver.wait_for_exit(), 0) << "the driver kept running after its terminal closed";
  }
  ::close(replayed);
}

}  // namespace
}  // namespace plectrel
