// Standard output as the driver writes it, on each kind of descriptor it may be: a pipe (written
// without waiting while it has room), a pseudo-terminal (which refuses such writes and is waited
// for in poll first) and a regular file (written as it is). Every byte arrives, in order; a pipe
// that is full takes the rest once its reader drains it; and a stop request ends a write into a
// full pipe that nobody reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include "platform/linux/watched_output.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/quiet_events.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using namespace std::chrono_literals;

// Lines as the trace writes them, a few packets' worth and more than one PIPE_BUF in all.
std::string trace_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n";
  return text;
}

// Writes `text` through the watched output in flushes of one packet's lines.
void write_in_packets(LinuxWatchedOutput& output, const std::string& text) {
  constexpr std::size_t kPacket = 49;
  for (std::size_t at = 0; at < text.size(); at += kPacket) {
    output.stream().write(text.data() + at,
                          static_cast<std::streamsize>(std::min(kPacket, text.size() - at)));
    output.stream().flush();
  }
}

// Reads `descriptor` until `count` bytes have come or nothing comes for the tests' patience.
std::string read_bytes(int descriptor, std::size_t count) {
  std::string got;
  while (got.size() < count) {
    pollfd ready{descriptor, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(testing::kPatience.count() * 1000)) != 1) break;
    char chunk[4096];
    const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  ~Pipe() {
    ::close(read_end);
    ::close(write_end);
  }
  // Fills the pipe to the last byte, then leaves its writing end blocking, as standard output is.
  std::size_t fill() const {
    const int flags = ::fcntl(write_end, F_GETFL);
    ::fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
    std::size_t filled = 0;
    const std::string block(4096, 'x');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      ssize_t n;
      while ((n = ::write(write_end, block.data(), size)) > 0)
        filled += static_cast<std::size_t>(n);
    }
    ::fcntl(write_end, F_SETFL, flags);
    return filled;
  }
};

TEST(WatchedOutput, EveryByteReachesAPipe) {
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  testing::QuietEvents events;
  const std::string text = trace_lines(200);
  std::string got;
  std::thread reader([&] { got = read_bytes(pipe.read_end, text.size()); });
  {
    LinuxWatchedOutput output(pipe.write_end, events);
    write_in_packets(output, text);
    EXPECT_FALSE(output.failure());
  }
  reader.join();
  EXPECT_EQ(got, text);
}

TEST(WatchedOutput, EveryByteReachesAPseudoTerminal) {
  testing::PseudoTerminal terminal;
  testing::QuietEvents events;
  const std::string text = trace_lines(200);
  std::string got;
  std::thread reader([&] { got = read_bytes(terminal.master(), text.size()); });
  {
    LinuxWatchedOutput output(terminal.slave(), events);
    write_in_packets(output, text);
    EXPECT_FALSE(output.failure());
  }
  reader.join();
  EXPECT_EQ(got, text);
}

TEST(WatchedOutput, EveryByteReachesAFile) {
  testing::TempDir dir;
  const std::string path = dir.file("trace.txt");
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  testing::QuietEvents events;
  const std::string text = trace_lines(200);
  {
    LinuxWatchedOutput output(file, events);
    write_in_packets(output, text);
    EXPECT_FALSE(output.failure());
  }
  ::close(file);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

// A replay's block: more than the buffer holds, in one write and one flush, to each kind of
// descriptor.
TEST(WatchedOutput, EveryByteOfABlockLargerThanTheBufferArrives) {
  testing::QuietEvents events;
  const std::string text = trace_lines(3000);  // 147,000 bytes
  const auto write_block = [&](int descriptor) {
    LinuxWatchedOutput output(descriptor, events);
    output.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    output.stream().flush();
    EXPECT_FALSE(output.failure());
  };
  {
    Pipe pipe;
    ASSERT_GE(pipe.read_end, 0);
    std::string got;
    std::thread reader([&] { got = read_bytes(pipe.read_end, text.size()); });
    write_block(pipe.write_end);
    reader.join();
    EXPECT_EQ(got, text) << "pipe";
  }
  {
    testing::PseudoTerminal terminal;
    std::string got;
    std::thread reader([&] { got = read_bytes(terminal.master(), text.size()); });
    write_block(terminal.slave());
    reader.join();
    EXPECT_EQ(got, text) << "pseudo-terminal";
  }
  testing::TempDir dir;
  const std::string path = dir.file("trace.txt");
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  write_block(file);
  ::close(file);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << "file";
}

TEST(WatchedOutput, AFullPipeTakesTheRestOnceItsReaderDrainsIt) {
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  const std::size_t filler = pipe.fill();
  testing::QuietEvents events;
  const std::string text = trace_lines(10);
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(100ms);  // the output finds the pipe full first
    got = read_bytes(pipe.read_end, filler + text.size());
  });
  {
    LinuxWatchedOutput output(pipe.write_end, events);
    write_in_packets(output, text);
    EXPECT_FALSE(output.failure());
  }
  reader.join();
  ASSERT_EQ(got.size(), filler + text.size());
  EXPECT_EQ(got.substr(filler), text);
}

TEST(WatchedOutput, AStopEndsAWriteIntoAFullPipeNobodyReads) {
  Pipe pipe;
  ASSERT_GE(pipe.read_end, 0);
  pipe.fill();
  testing::QuietEvents events;
  events.request_stop();
  auto writing = std::async(std::launch::async, [&] {
    LinuxWatchedOutput output(pipe.write_end, events);
    output.stream() << trace_lines(1) << std::flush;
  });
  const bool ended = writing.wait_for(testing::kPatience) == std::future_status::ready;
  EXPECT_TRUE(ended) << "a write into a full pipe held the driver after a stop request";
  if (!ended) {
    // Without a reader the write fails, so that the test ends either way.
    ::close(pipe.read_end);
    pipe.read_end = -1;
  }
  writing.wait();
}

}  // namespace
}  // namespace plectrel
