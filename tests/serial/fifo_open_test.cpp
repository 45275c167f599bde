// A FIFO with nobody at its other end, given to --replay or --record: the open would wait for
// that other end, and a stop signal must still end the driver within a second. A FIFO with its
// other end there stays a target like any file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/device_stream.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ChildProcess;
using testing::device_packets;

struct FifoCase {
  const char* name;
  std::string option;  // --replay or --record
  int signal_number;
};

void PrintTo(const FifoCase& c, std::ostream* out) {
  *out << c.name;
}

class FifoWithNobodyThere : public ::testing::TestWithParam<FifoCase> {
 protected:
  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", testing::kTwoLetterKeymap);
  const std::string fifo_ = dir_.file("fifo");
};

TEST_P(FifoWithNobodyThere, EndsOnAStopSignalWithinASecond) {
  ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  testing::PseudoTerminal pty;  // a device for --record, which opens its file before the port
  pty.write(testing::idle_probe());
  std::vector<std::string> argv = {PLECTREL_EXECUTABLE, "-f", keymap_, "--output", "trace",
                                   GetParam().option,   fifo_};
  if (GetParam().option == "--record") argv.insert(argv.end(), {"--port", pty.path()});
  ChildProcess driver({argv, std::nullopt, "", "/dev/null", dir_.file("out"), dir_.file("err")});
  // Long enough to be in the open, or past it and waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(driver.ended()) << testing::read_file(dir_.file("err"));
  const auto sent = Clock::now();
  driver.send(GetParam().signal_number);
  const auto status = driver.wait_for_exit(std::chrono::milliseconds(1000));
  EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1000));
  ASSERT_TRUE(status) << "still running a second after the signal";
  if (GetParam().option == "--replay") {
    EXPECT_EQ(*status, 0);  // the stop is taken as any other
  } else {
    // Opened before the stop signals are watched: they end the driver as they end any program.
    EXPECT_EQ(*status, 128 + GetParam().signal_number);
    EXPECT_NE(testing::read_file(dir_.file("err"))
                  .find("plectrel: waiting for a reader of the FIFO " + fifo_ + " to record to\n"),
              std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FifoWithNobodyThere,
                         ::testing::Values(FifoCase{"ReplaySigterm", "--replay", SIGTERM},
                                           FifoCase{"ReplaySigint", "--replay", SIGINT},
                                           FifoCase{"RecordSigterm", "--record", SIGTERM},
                                           FifoCase{"RecordSigint", "--record", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other end comes after the driver has started: the replay reads what the writer sends
// and ends at its end.
TEST(FifoReplay, ReadsWhatAWriterThatComesLaterSends) {
  plectrel::testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", testing::kTwoLetterKeymap);
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ChildProcess driver({{PLECTREL_EXECUTABLE, "-f", keymap, "--output", "trace", "--replay", fifo},
                       std::nullopt,
                       "",
                       "/dev/null",
                       dir.file("out"),
                       dir.file("err")});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string tap = device_packets({0, 0x04, 0});
  ASSERT_EQ(::write(writer, tap.data(), tap.size()), static_cast<ssize_t>(tap.size()));
  ::close(writer);
  EXPECT_EQ(driver.wait_for_exit(std::chrono::milliseconds(10000)), 0);
  EXPECT_EQ(testing::read_file(dir.file("out")),
            "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n");
}

}  // namespace
}  // namespace plectrel
