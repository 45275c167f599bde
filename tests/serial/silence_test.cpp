// The plectrel executable on a pseudo-terminal whose device stops sending while the line stays
// open, as a real UART does when the keyboard is pulled out or switched off (a pseudo-terminal
// never goes quiet on its own: the test stops writing and keeps its side open). Past the silence
// time-out the driver lets go of what it holds and forgets the chord that was down; when bytes
// come back it types again from them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;
using testing::ChildProcess;
using testing::device_packets;
using testing::driver_launch;
using testing::driver_messages;
using testing::mouse_packets;
using testing::PseudoTerminal;
using Clock = std::chrono::steady_clock;

// The default time-out is half a second; the driver must have let go within a second of the
// last byte.
constexpr auto kReleasedWithin = std::chrono::milliseconds(1000);

// Finger 1 on L presses Enter and keeps it down; finger 2 on L and M type "a" and "b"; finger 1
// on R in mouse mode holds the left button.
constexpr const char* kKeymap = "0 L000 = ENTER+\n0 0L00 = \"a\"\n0 0M00 = \"b\"\n";
const std::vector<std::string> kTypedB = {"key down 0x42 0x30", "key up 0x42 0x30"};

std::vector<std::string> events(const ChildProcess& driver) {
  std::vector<std::string> seen;
  for (const auto& line : driver.lines(Channel::Out)) {
    if (line.starts_with("key ") || line.starts_with("mouse ")) seen.push_back(line);
  }
  return seen;
}

std::vector<std::string> chords(const ChildProcess& driver) {
  std::vector<std::string> seen;
  for (const auto& line : driver.lines(Channel::Out)) {
    if (line.starts_with("chord ")) seen.push_back(line);
  }
  return seen;
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct HeldCase {
  const char* name;
  std::string device_bytes;           // after the probe; the line goes quiet after them
  std::vector<std::string> held;      // the presses, in order
  std::vector<std::string> released;  // what the driver sends when it lets go
};

void PrintTo(const HeldCase& held, std::ostream* out) {
  *out << held.name;
}

const HeldCase kHeldCases[] = {
    {"Enter", device_packets({0x01, 0x01, 0}), {"key down 0x0d 0x1c"}, {"key up 0x0d 0x1c"}},
    {"Drag", mouse_packets({0x03, 0x03, 0x03}), {"mouse left down"}, {"mouse left up"}},
    {"EnterThenDrag",
     device_packets({0x01, 0x01, 0}) + mouse_packets({0x03, 0x03, 0x03}),
     {"key down 0x0d 0x1c", "mouse left down"},
     {"mouse left up", "key up 0x0d 0x1c"}},
};

class SilenceTest : public ::testing::Test {
 protected:
  std::vector<std::string> driver_args(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-f", keymap_, "--output", "trace", "--port", pty_.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  std::string went_silent() const { return "Plectrel on " + pty_.path() + " went silent"; }
  std::string sending_again() const { return "Plectrel on " + pty_.path() + " is sending again"; }

  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", kKeymap);
  PseudoTerminal pty_;
};

class HeldAcrossSilence : public SilenceTest, public ::testing::WithParamInterface<HeldCase> {};

// Held keys and buttons are let go of within a second of the last byte, once; the bytes that
// come back type as they would after a replug, and the stop releases nothing again.
TEST_P(HeldAcrossSilence, IsLetGoOfThenTypingResumes) {
  const HeldCase& held = GetParam();
  pty_.write(testing::idle_probe() + held.device_bytes);
  ChildProcess driver(driver_launch(driver_args()));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, held.held.back()));
  ASSERT_TRUE(pty_.wait_until_read());
  const auto quiet_since = Clock::now();
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, held.released.back()));
  EXPECT_LT(Clock::now() - quiet_since, kReleasedWithin);
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, went_silent()));

  pty_.write(device_packets({0, 0, 0x08, 0x08, 0}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedB.back()));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(events(driver), joined(joined(held.held, held.released), kTypedB));
  EXPECT_EQ(driver_messages(driver), (std::vector<std::string>{went_silent(), sending_again()}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldAcrossSilence, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A chord down when the line went quiet is forgotten: the device that comes back with its
// buttons up types nothing for it, and the next tap types only itself.
TEST_F(SilenceTest, TheChordDownAtTheSilenceIsNotTyped) {
  pty_.write(testing::idle_probe() + device_packets({0x04, 0x04, 0x04}));
  ChildProcess driver(driver_launch(driver_args()));
  ASSERT_TRUE(pty_.wait_until_read());
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, went_silent()));
  pty_.write(device_packets({0, 0, 0x08, 0x08, 0}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedB.back()));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(chords(driver), std::vector<std::string>{"chord 0x0008"});
  EXPECT_EQ(events(driver), kTypedB);
}

// Silence that is not a silence: between two packets a little longer than the device's 21 ms
// nothing is said and a chord held across the pauses is typed once; a partial packet left by a
// silence is dropped, not joined to the first bytes after it.
TEST_F(SilenceTest, PausesShorterThanTheTimeOutChangeNothing) {
  pty_.write(testing::idle_probe());
  ChildProcess driver(driver_launch(driver_args()));
  ASSERT_TRUE(pty_.wait_until_read());
  for (int packet = 0; packet < 6; ++packet) {
    pty_.write(device_packets({0x04}));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  pty_.write(device_packets({0}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x41 0x1e"));
  // Now the first three bytes of a tap of "b", and the line goes quiet.
  pty_.write(device_packets({0x08}).substr(0, 3));
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, went_silent()));
  pty_.write(device_packets({0x08}).substr(3) + device_packets({0, 0x08, 0}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedB.back()));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(chords(driver), (std::vector<std::string>{"chord 0x0004", "chord 0x0008"}));
  EXPECT_EQ(driver_messages(driver), (std::vector<std::string>{went_silent(), sending_again()}));
}

// --silence-timeout sets how long the quiet may last; 0 turns the rule off.
struct TimeOutCase {
  const char* name;
  std::string option;
  std::chrono::milliseconds still_held_after;
  bool released_later;
};

class SilenceTimeOut : public SilenceTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(SilenceTimeOut, DecidesWhenTheHeldKeyGoes) {
  const TimeOutCase& time_out = GetParam();
  pty_.write(testing::idle_probe() + device_packets({0x01, 0x01, 0}));
  ChildProcess driver(driver_launch(driver_args({time_out.option})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key down 0x0d 0x1c"));
  ASSERT_TRUE(pty_.wait_until_read());
  std::this_thread::sleep_for(time_out.still_held_after);
  EXPECT_EQ(events(driver), std::vector<std::string>{"key down 0x0d 0x1c"});
  EXPECT_EQ(driver_messages(driver), std::vector<std::string>{});
  if (time_out.released_later) {
    EXPECT_TRUE(driver.wait_for_line(Channel::Err, went_silent()));
    EXPECT_EQ(events(driver), (std::vector<std::string>{"key down 0x0d 0x1c", "key up 0x0d 0x1c"}));
  }
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(events(driver), (std::vector<std::string>{"key down 0x0d 0x1c", "key up 0x0d 0x1c"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SilenceTimeOut,
                         ::testing::Values(TimeOutCase{"Off", "--silence-timeout=0",
                                                       std::chrono::milliseconds(1500), false},
                                           TimeOutCase{"TwoSeconds", "--silence-timeout=2",
                                                       std::chrono::milliseconds(1200), true}),
                         [](const auto& info) { return std::string(info.param.name); });

bool is_trace_line(const std::string& line) {
  return line.starts_with("chord ") || line.starts_with("key ") || line.starts_with("mouse ");
}

std::vector<std::string> trace_of(const ChildProcess& driver) {
  std::vector<std::string> trace;
  for (const auto& line : driver.lines(Channel::Out)) {
    if (is_trace_line(line)) trace.push_back(line);
  }
  return trace;
}

// The trace lines of a replay's standard output.
std::vector<std::string> trace_of(const std::string& out) {
  std::vector<std::string> trace;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (is_trace_line(line)) trace.push_back(line);
  }
  return trace;
}

// A session recorded across a silence and a loss, each with a key held and a chord down, replays
// as it ran: the recording marks where the live run started afresh.
TEST_F(SilenceTest, ARecordingAcrossASilenceAndALossReplaysAsItRan) {
  const std::string record = dir_.file("session.bin");
  const std::string link = dir_.file("plectrel-by-id");
  const std::string hold_enter_then_a = device_packets({0x01, 0x01, 0, 0x04, 0x04});
  pty_.write(testing::idle_probe() + hold_enter_then_a + device_packets({0x04}).substr(0, 2));
  testing::point_link_at(link, pty_.path());
  ChildProcess driver(
      driver_launch({"-f", keymap_, "--output", "trace", "--port", link, "--record", record}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key down 0x0d 0x1c"));
  ASSERT_TRUE(pty_.wait_until_read(2));
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, "Plectrel on " + link + " went silent"));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x0d 0x1c"));

  pty_.write(device_packets({0, 0, 0x08, 0x08, 0}) + hold_enter_then_a +
             device_packets({0x04}).substr(0, 3));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key down 0x0d 0x1c", 2));
  ASSERT_TRUE(pty_.wait_until_read(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the partial packet read too
  testing::unplug_behind_link(link, pty_);
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x0d 0x1c", 2));

  PseudoTerminal second;
  second.write(device_packets({0, 0, 0, 0}) + device_packets({0, 0x08, 0x08, 0}));
  testing::point_link_at(link, second.path());
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedB.back(), 2));
  ASSERT_TRUE(second.wait_until_read());
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  const std::vector<std::string> live = {"chord 0x0001", "key down 0x0d 0x1c", "key up 0x0d 0x1c",
                                         "chord 0x0008", "key down 0x42 0x30", "key up 0x42 0x30",
                                         "chord 0x0001", "key down 0x0d 0x1c", "key up 0x0d 0x1c",
                                         "chord 0x0008", "key down 0x42 0x30", "key up 0x42 0x30"};
  ASSERT_EQ(trace_of(driver), live);

  const auto replayed =
      testing::run_driver({"-f", keymap_, "--output", "trace", "--replay", record});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(trace_of(replayed.out), live);
}

}  // namespace
}  // namespace plectrel
