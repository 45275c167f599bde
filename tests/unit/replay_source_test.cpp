// The replay's source on Linux: a read hands out what has arrived, so that a replay from a live
// stream (a pipe on standard input) handles every packet as soon as its bytes are in, before it
// waits for more; the end of the stream and a failed read are told apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/replay_source.hpp"
#include "support/quiet_events.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    close_writer();
    ::close(ends_[0]);
  }
  std::string reader_path() const { return "/dev/fd/" + std::to_string(ends_[0]); }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_writer() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

std::string read_bytes(ReplaySource& source, std::size_t count) {
  std::string got;
  for (std::uint8_t byte = 0; got.size() < count && source.read_byte(byte) == ReadOutcome::Byte;) {
    got.push_back(static_cast<char>(byte));
  }
  return got;
}

// A source that waited for a full buffer would never return here: the writer stays open. The
// alarm fails the test instead of hanging it.
TEST(ReplaySource, HandsOutWhatHasArrivedWithoutWaitingForMore) {
  Pipe pipe;
  testing::QuietEvents events;
  auto source = LinuxReplaySource::open(pipe.reader_path(), events);
  ASSERT_TRUE(source) << source.error().message;
  alarm(30);
  pipe.write("0123456789");
  EXPECT_EQ(read_bytes(*source.value(), 10), "0123456789");
  pipe.write("abcdefg");
  EXPECT_EQ(read_bytes(*source.value(), 7), "abcdefg");
  pipe.close_writer();
  std::uint8_t byte = 0;
  EXPECT_EQ(source.value()->read_byte(byte), ReadOutcome::Lost);
  EXPECT_EQ(source.value()->read_error(), "");
  alarm(0);
}

// A file is handed out in blocks as large as the reader's buffer; a live pipe, what has arrived.
TEST(ReplaySource, HandsOutBlocksOfWhatHasArrived) {
  testing::TempDir dir;
  const std::string bytes(10000, 'x');
  testing::QuietEvents events;
  auto file = LinuxReplaySource::open(dir.write("long.bin", bytes), events);
  ASSERT_TRUE(file) << file.error().message;
  std::vector<std::uint8_t> buffer(4096);
  std::size_t count = 0;
  std::vector<std::size_t> counts;
  while (file.value()->read_bytes(buffer, count) == ReadOutcome::Byte) counts.push_back(count);
  EXPECT_EQ(counts, (std::vector<std::size_t>{4096, 4096, 1808}));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(file.value()->read_error(), "");

  Pipe pipe;
  auto live = LinuxReplaySource::open(pipe.reader_path(), events);
  ASSERT_TRUE(live) << live.error().message;
  alarm(30);
  pipe.write("01234");
  ASSERT_EQ(live.value()->read_bytes(buffer, count), ReadOutcome::Byte);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count)),
            "01234");
  pipe.close_writer();
  EXPECT_EQ(live.value()->read_bytes(buffer, count), ReadOutcome::Lost);
  alarm(0);
}

TEST(ReplaySource, TellsAFailedReadFromTheEnd) {
  testing::TempDir dir;
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  testing::QuietEvents events;
  for (const std::string& path : {folder, std::string("/proc/self/mem")}) {
    auto source = LinuxReplaySource::open(path, events);
    ASSERT_TRUE(source) << path << ": " << source.error().message;
    std::uint8_t byte = 0;
    EXPECT_EQ(source.value()->read_byte(byte), ReadOutcome::Lost) << path;
    EXPECT_NE(source.value()->read_error(), "") << path;
    EXPECT_EQ(source.value()->read_byte(byte), ReadOutcome::Lost) << path << ": stays ended";
    auto blocks = LinuxReplaySource::open(path, events);
    ASSERT_TRUE(blocks) << path << ": " << blocks.error().message;
    std::uint8_t buffer[64];
    std::size_t count = 1;
    EXPECT_EQ(blocks.value()->read_bytes(buffer, count), ReadOutcome::Lost) << path;
    EXPECT_EQ(count, 0u) << path;
    EXPECT_NE(blocks.value()->read_error(), "") << path;
  }
}

}  // namespace
}  // namespace plectrel
