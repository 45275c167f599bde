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
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Channel;
using testing::ChildProcess;
using testing::device_packets;
using testing::driver_launch;
using testing::driver_messages;

// How the driver ends on the stop signal.
enum class Ends {
  AsAnyStop,     // the wait watches the signals: exit status 0
  AsAnyProgram,  // opened before the signals are watched: killed by the signal
};

struct FifoCase {
  const char* name;
  std::string option;  // --replay, --record, --tape, --train-text or -f
  int signal_number;
  Ends ends;
  // What the driver says it waits for, around the FIFO's path; nothing for --replay.
  std::string told_before_path;
  std::string told_after_path;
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
  // A device for all but --replay, whose files are opened before the port.
  testing::PseudoTerminal pty;
  pty.write(testing::idle_probe());
  const bool keymap = GetParam().option == "-f";
  std::vector<std::string> argv = {PLECTREL_EXECUTABLE, "-f", keymap ? fifo_ : keymap_, "--output",
                                   "trace"};
  if (!keymap) argv.insert(argv.end(), {GetParam().option, fifo_});
  if (GetParam().option != "--replay") argv.insert(argv.end(), {"--port", pty.path()});
  // The trainer keeps its progress in a state directory of the test's own.
  const bool trainer = GetParam().option == "--train-text";
  if (trainer) argv.insert(argv.end(), {"--train", "--seed", "1"});
  const std::optional<std::vector<std::string>> environment =
      trainer ? std::optional(std::vector<std::string>{"XDG_STATE_HOME=" + dir_.file("state")})
              : std::nullopt;
  ChildProcess driver({argv, environment, "", "/dev/null", dir_.file("out"), dir_.file("err")});
  // Long enough to be in the open, or past it and waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(driver.ended()) << testing::read_file(dir_.file("err"));
  const auto sent = Clock::now();
  driver.send(GetParam().signal_number);
  const auto status = driver.wait_for_exit(std::chrono::milliseconds(1000));
  EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1000));
  ASSERT_TRUE(status) << "still running a second after the signal";
  EXPECT_EQ(*status, GetParam().ends == Ends::AsAnyStop ? 0 : 128 + GetParam().signal_number);
  // The user is told what the driver waits for.
  if (!GetParam().told_before_path.empty()) {
    EXPECT_NE(testing::read_file(dir_.file("err"))
                  .find(GetParam().told_before_path + fifo_ + GetParam().told_after_path + "\n"),
              std::string::npos);
  }
}

const std::string kReaderOf = "plectrel: waiting for a reader of the FIFO ";
const std::string kWriterOf = "plectrel: waiting for a writer of ";

INSTANTIATE_TEST_SUITE_P(
    Cases, FifoWithNobodyThere,
    ::testing::Values(
        FifoCase{"ReplaySigterm", "--replay", SIGTERM, Ends::AsAnyStop, "", ""},
        FifoCase{"ReplaySigint", "--replay", SIGINT, Ends::AsAnyStop, "", ""},
        FifoCase{"RecordSigterm", "--record", SIGTERM, Ends::AsAnyProgram, kReaderOf,
                 " to record to"},
        FifoCase{"RecordSigint", "--record", SIGINT, Ends::AsAnyProgram, kReaderOf,
                 " to record to"},
        FifoCase{"TapeSigterm", "--tape", SIGTERM, Ends::AsAnyProgram, kReaderOf,
                 " to write the tape to"},
        FifoCase{"TapeSigint", "--tape", SIGINT, Ends::AsAnyProgram, kReaderOf,
                 " to write the tape to"},
        FifoCase{"KeymapSigterm", "-f", SIGTERM, Ends::AsAnyStop, kWriterOf, " to send the keymap"},
        FifoCase{"KeymapSigint", "-f", SIGINT, Ends::AsAnyStop, kWriterOf, " to send the keymap"}),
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
    driver_.emplace(driver_launch(
        std::vector<std::string>{"-f", fifo_, "--output", "trace", "--port", pty_.path()}));
    ASSERT_NO_FATAL_FAILURE(write_through(fifo_, "0 0L00 = \"a\"\n"));
    ASSERT_TRUE(driver_->wait_for_line(Channel::Out, "key up 0x41 0x1e"));
  }

  // The messages after start-up's, which may say that the driver waited for the writer.
  std::vector<std::string> messages_after_start() const {
    std::vector<std::string> messages = driver_messages(*driver_);
    const std::string waited = "plectrel: waiting for a writer of " + fifo_ + " to send the keymap";
    if (!messages.empty() && messages.front() == waited) messages.erase(messages.begin());
    return messages;
  }

  plectrel::testing::TempDir dir_;
  const std::string fifo_ = dir_.file("keymap.fifo");
  testing::PseudoTerminal pty_;
  std::optional<testing::ChildProcess> driver_;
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
