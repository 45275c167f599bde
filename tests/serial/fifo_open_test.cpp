// A FIFO with nobody at its other end, given to --replay, --record or -f: the open would wait for
// that other end, and a stop signal must still end the driver within a second; a reload that
// meets such a keymap must not take the keyboard from its user. A FIFO with its other end there
// stays a target like any file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/device_stream.hpp"
#include "support/driver_process.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Channel;
using testing::ChildProcess;
using testing::device_packets;

struct FifoCase {
  const char* name;
  std::string option;  // --replay, --record or -f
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
  // A device for --record and -f, which are opened before the port.
  testing::PseudoTerminal pty;
  pty.write(testing::idle_probe());
  const bool keymap = GetParam().option == "-f";
  std::vector<std::string> argv = {PLECTREL_EXECUTABLE, "-f", keymap ? fifo_ : keymap_, "--output",
                                   "trace"};
  if (!keymap) argv.insert(argv.end(), {GetParam().option, fifo_});
  if (GetParam().option != "--replay") argv.insert(argv.end(), {"--port", pty.path()});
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
  } else if (keymap) {
    EXPECT_EQ(*status, 0);
    // The user is told what the driver waits for.
    EXPECT_NE(testing::read_file(dir_.file("err"))
                  .find("plectrel: waiting for a writer of " + fifo_ + " to send the keymap\n"),
              std::string::npos);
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
                                           FifoCase{"RecordSigint", "--record", SIGINT},
                                           FifoCase{"KeymapSigterm", "-f", SIGTERM},
                                           FifoCase{"KeymapSigint", "-f", SIGINT}),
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

// Opens `fifo` for writing once the driver has opened it for reading, within the tests'
// patience: -1 when it never does.
int open_once_read(const std::string& fifo) {
  const auto deadline = Clock::now() + testing::kPatience;
  for (;;) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0 || errno != ENXIO || Clock::now() > deadline) return writer;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Writes `text` into `fifo` as its one writer, once the driver reads it.
void write_through(const std::string& fifo, const std::string& text) {
  const int writer = open_once_read(fifo);
  ASSERT_GE(writer, 0) << "the driver never opened " << fifo;
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(writer);
}

const std::string kTap = device_packets({0x04, 0x04, 0});

// A keymap that is a FIFO: read from its writer at start, and again at each reload.
class FifoKeymap : public ::testing::TestWithParam<int> {
 protected:
  // The driver on `pty_` with the FIFO as its keymap, binding finger 2 on L to "a", having
  // typed it once.
  void start_typing_a() {
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    pty_.write(testing::idle_probe() + kTap);
    driver_.emplace(
        std::vector<std::string>{"-f", fifo_, "--output", "trace", "--port", pty_.path()});
    ASSERT_NO_FATAL_FAILURE(write_through(fifo_, "0 0L00 = \"a\"\n"));
    ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e"));
  }

  // The messages after start-up's, which may say that the driver waited for the writer.
  std::vector<std::string> messages_after_start() const {
    std::vector<std::string> messages = driver_->messages();
    const std::string waited = "plectrel: waiting for a writer of " + fifo_ + " to send the keymap";
    if (!messages.empty() && messages.front() == waited) messages.erase(messages.begin());
    return messages;
  }

  plectrel::testing::TempDir dir_;
  const std::string fifo_ = dir_.file("keymap.fifo");
  testing::PseudoTerminal pty_;
  std::optional<testing::DriverProcess> driver_;
};

TEST_P(FifoKeymap, AReloadThatFindsNoWriterKeepsTypingAndStopsOnASignal) {
  ASSERT_NO_FATAL_FAILURE(start_typing_a());
  ASSERT_EQ(::kill(driver_->pid(), SIGHUP), 0);
  pty_.write(kTap);
  // The reload gives up on the FIFO and keeps the keymap in use, and the tap after it is typed.
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e", 2));
  pty_.write(kTap);
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e", 3));
  const auto sent = Clock::now();
  EXPECT_EQ(driver_->stop_with(GetParam()), 0);
  EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1000));
  EXPECT_EQ(messages_after_start(),
            std::vector<std::string>{
                "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot read " + fifo_ +
                " (its end did not come within 500 ms)"});
}

TEST_P(FifoKeymap, AReloadReadsWhatAWriterSends) {
  ASSERT_NO_FATAL_FAILURE(start_typing_a());
  ASSERT_EQ(::kill(driver_->pid(), SIGHUP), 0);
  pty_.write(kTap);
  ASSERT_NO_FATAL_FAILURE(write_through(fifo_, "0 0L00 = \"b\"\n"));
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x42 0x30"));
  EXPECT_EQ(driver_->stop_with(GetParam()), 0);
  EXPECT_EQ(messages_after_start(),
            std::vector<std::string>{"Plectrel Keymap: reloaded, 1 binding, 0 lines rejected"});
}

INSTANTIATE_TEST_SUITE_P(Stops, FifoKeymap, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

}  // namespace
}  // namespace plectrel
