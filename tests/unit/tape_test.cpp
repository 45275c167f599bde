// --tape: the paper tape beside another output, read while the driver still runs, so that what
// a "tail -f" of the file would show is what is checked; and a tape that cannot be written,
// which must not stop the typing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tape_file.hpp"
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

constexpr const char* kKeymap =
    "0 0L00 = \"a\"\n"
    "0 L000 = \"Hi\", ENTER\n";

constexpr const char* kTypedA = "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n";
constexpr const char* kTypedHi =
    "chord 0x0001\n"
    "key down 0x10 0x2a\nkey down 0x48 0x23\nkey up 0x48 0x23\nkey up 0x10 0x2a\n"
    "key down 0x49 0x17\nkey up 0x49 0x17\n"
    "key down 0x0d 0x1c\nkey up 0x0d 0x1c\n";

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Tape, ShowsEachChordBesideTheTraceWhileTheDriverTypes) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", kKeymap);
  // The tape is appended to: what a file held before stays.
  const std::string tape = dir.write("tape.txt", "earlier\n");
  ChildProcess driver(
      piped_driver_launch({"-f", keymap, "--output", "trace", "--replay", "-", "--tape", tape},
                          DriverMessages::WithOutput));
  ASSERT_GT(driver.pid(), 0);

  driver.write_input(testing::device_packets({0, 4, 4, 0}));
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedA)) << driver.text(Channel::Out);
  EXPECT_EQ(contents(tape), "earlier\n0 0L00  a\n");

  driver.write_input(testing::device_packets({1, 1, 0}));
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedHi)) << driver.text(Channel::Out);
  EXPECT_EQ(contents(tape), "earlier\n0 0L00  a\n0 L000  Hi{ENTER}\n");

  driver.close_in_pipe();
  EXPECT_EQ(driver.wait_for_exit(kPatience, WhileWaiting::LeaveOutput), 0);
  // The trace is the trace alone, as without the tape.
  EXPECT_EQ(driver.text(Channel::Out),
            "plectrel " PLECTREL_VERSION "\n" + std::string(kTypedA) + kTypedHi);
}

TEST(Tape, ATapeThatCannotBeWrittenIsSaidOnceAndTheTypingGoesOn) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", kKeymap);
  ChildProcess driver(piped_driver_launch(
      {"-f", keymap, "--output", "trace", "--replay", "-", "--tape", "/dev/full"},
      DriverMessages::WithOutput));
  ASSERT_GT(driver.pid(), 0);
  driver.write_input(testing::device_packets({0, 4, 4, 0, 1, 1, 0, 4, 0}));
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedA)) << driver.text(Channel::Out);
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedHi)) << driver.text(Channel::Out);
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedA)) << driver.text(Channel::Out);
  driver.close_in_pipe();
  EXPECT_EQ(driver.wait_for_exit(kPatience, WhileWaiting::LeaveOutput), 0);
  const std::string warning =
      "plectrel: warning: the tape to /dev/full stopped: No space left on device; typing goes "
      "on\n";
  // Said once (the trace of a packet goes out after it, so where it falls among the lines is
  // no matter); every key was typed all the same.
  std::string seen = driver.text(Channel::Out);
  const auto said = seen.find(warning);
  ASSERT_NE(said, std::string::npos) << seen;
  seen.erase(said, warning.size());
  EXPECT_EQ(seen, "plectrel " PLECTREL_VERSION "\n" + std::string(kTypedA) + kTypedHi + kTypedA);
}

// "--tape -" into a pipe whose reader takes nothing (a pager left alone): the line is left out,
// said once, and nothing waits; once the reader has read, the lines go through again. The test's
// own standard output is the pipe meanwhile.
TEST(Tape, OnStandardOutputAReaderThatTakesNothingIsNotWaitedFor) {
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::dup2(pipe_fds[1], STDOUT_FILENO), STDOUT_FILENO);
  // Full, and blocking again: a write that waited would hang here (the alarm ends the test).
  ASSERT_EQ(::fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  while (::write(pipe_fds[1], block.data(), block.size()) > 0) {
  }
  ASSERT_EQ(::fcntl(pipe_fds[1], F_SETFL, 0), 0);
  std::ostringstream messages;
  auto tape = TapeFile::open("-", messages);
  ::alarm(20);
  tape.value()->write_line("0 0L00  a\n");
  tape.value()->write_line("0 0L00  a\n");
  // Drained, the pipe takes the next line.
  ASSERT_EQ(::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK), 0);
  std::string drained;
  char chunk[4096];
  for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
    drained.append(chunk, got);
  tape.value()->write_line("0 L000  Hi{ENTER}\n");
  ::alarm(0);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(pipe_fds[1]);
  std::string after;
  for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) after.append(chunk, got);
  ::close(pipe_fds[0]);
  EXPECT_EQ(drained.find("0 0L00"), std::string::npos);
  EXPECT_EQ(after, "0 L000  Hi{ENTER}\n");
  EXPECT_EQ(messages.str(),
            "plectrel: warning: the tape's reader is not keeping up: its lines are left out "
            "while it is not; typing goes on\n");
}

// --tape FIFO whose reader takes nothing (a "less" left alone on it): the line is left out, said
// once, and the typing goes on; once the reader has read, the lines go through again.
TEST(Tape, InAFifoAReaderThatTakesNothingIsNotWaitedFor) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", kKeymap);
  const std::string fifo = dir.file("tape.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  {
    // Full before the driver writes its first line.
    const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
  }
  ChildProcess driver(
      piped_driver_launch({"-f", keymap, "--output", "trace", "--replay", "-", "--tape", fifo},
                          DriverMessages::WithOutput));
  ASSERT_GT(driver.pid(), 0);
  driver.write_input(testing::device_packets({0, 4, 4, 0}));
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedA)) << driver.text(Channel::Out);
  const std::string warning =
      "plectrel: warning: the tape's reader is not keeping up: its lines are left out while it "
      "is not; typing goes on\n";
  // Said before the packet's trace, which goes out after the packet.
  ASSERT_NE(driver.text(Channel::Out).find(warning), std::string::npos)
      << driver.text(Channel::Out);

  std::string drained;
  char chunk[4096];
  for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;) drained.append(chunk, got);
  EXPECT_EQ(drained.find("0 0L00"), std::string::npos);
  driver.write_input(testing::device_packets({1, 1, 0}));
  ASSERT_TRUE(driver.wait_for_text(Channel::Out, kTypedHi)) << driver.text(Channel::Out);
  std::string after;
  for (int attempt = 0; attempt < 200 && after.find('\n') == std::string::npos; ++attempt) {
    const ssize_t got = ::read(reader, chunk, sizeof chunk);
    if (got > 0) after.append(chunk, got);
    if (got <= 0) ::usleep(10'000);
  }
  EXPECT_EQ(after, "0 L000  Hi{ENTER}\n");

  driver.close_in_pipe();
  EXPECT_EQ(driver.wait_for_exit(kPatience, WhileWaiting::LeaveOutput), 0);
  ::close(reader);
  const std::string seen = driver.text(Channel::Out);
  EXPECT_EQ(seen.find(warning), seen.rfind(warning)) << "said more than once: " << seen;
}

}  // namespace
}  // namespace plectrel
