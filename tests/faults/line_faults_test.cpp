// The serial line misbehaving under the real driver, on pseudo-terminals: noise in the middle
// of typing, a line that goes quiet, and a device that sends nothing but continuation bytes.
// Whatever arrives, the driver neither crashes nor spins, and it types right again as soon as
// well-formed packets come back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <random>
#include <thread>

#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/ports_not_tried.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;
using testing::ChildProcess;
using testing::device_packets;
using testing::driver_launch;
using testing::driver_messages;
using testing::idle_probe;
using testing::PseudoTerminal;

using testing::kTwoLetterKeymap;
using testing::kTypedA;
using testing::kTypedB;

// An idle driver blocks in its read. A driver that polled or retried in a loop would use a
// good part of a processor over these waits, even on a loaded machine.
constexpr long long kIdleCpuLimitNs = 100'000'000;

std::string tap(ChordCode code) {
  return device_packets({code, code, 0});
}

bool is_trace_line(const std::string& line) {
  return line.starts_with("chord ") || line.starts_with("key ") || line.starts_with("mouse ");
}

std::vector<std::string> trace_lines(const ChildProcess& driver) {
  std::vector<std::string> trace;
  for (const auto& line : driver.lines(Channel::Out)) {
    if (is_trace_line(line)) trace.push_back(line);
  }
  return trace;
}

std::string random_bytes(std::mt19937& random, std::size_t count, std::uint8_t set_bits = 0) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() | set_bits);
  return bytes;
}

class LineFault : public ::testing::Test {
 protected:
  // The driver on `pty_`, linked and having typed one "a".
  void start_typing() {
    pty_.write(idle_probe() + tap(0x04));
    driver_.emplace(driver_launch(
        std::vector<std::string>{"-f", keymap_, "--output", "trace", "--port", pty_.path()}));
    ASSERT_TRUE(driver_->wait_for_line(Channel::Out, kTypedA.back()));
  }

  // Events made meanwhile show up in the trace read later.
  void expect_no_processor_use_for(std::chrono::milliseconds quiet) {
    const long long cpu_before = driver_->cpu_time_ns();
    std::this_thread::sleep_for(quiet);
    EXPECT_LT(driver_->cpu_time_ns() - cpu_before, kIdleCpuLimitNs) << "the driver spins";
  }

  static std::vector<std::string> typed_a_then_b() {
    std::vector<std::string> both = kTypedA;
    both.insert(both.end(), kTypedB.begin(), kTypedB.end());
    return both;
  }

  // What a line that went quiet and came back makes the driver say.
  std::vector<std::string> silence_and_return() const {
    return {"Plectrel on " + pty_.path() + " went silent",
            "Plectrel on " + pty_.path() + " is sending again"};
  }

  void TearDown() override {
    if (driver_) {
      EXPECT_EQ(driver_->stop_with(SIGTERM), 0);
      EXPECT_EQ(driver_messages(*driver_), expected_messages_);
    }
  }

  std::vector<std::string> expected_messages_;  // on standard error, besides the version line
  testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", kTwoLetterKeymap);
  PseudoTerminal pty_;
  std::optional<ChildProcess> driver_;
};

// Bursts of noise of many lengths, each followed by two idle packets and a tap of "b": the two
// packets are all it takes to find the packet starts again (whatever the noise left half done is
// completed by the first and dropped), so the tap types exactly "b". What the noise itself typed
// is noise and is not looked at; it may even type a "b" with modifiers through the fallback, but
// with this fixed noise it never emits chord 0x0008 itself, so that line marks the tap.
TEST_F(LineFault, NoiseIsForgottenWithinTwoPacketsOfItsEnd) {
  ASSERT_NO_FATAL_FAILURE(start_typing());
  std::mt19937 random(2024);
  for (int burst = 1; burst <= 40; ++burst) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 400)(random);
    pty_.write(random_bytes(random, length) + device_packets({0, 0}) + tap(0x08));
    ASSERT_TRUE(driver_->wait_for_line(Channel::Out, kTypedB.front(), burst)) << "burst " << burst;
    // The tap's own key lines follow its chord line at once.
    const auto& out = driver_->lines(Channel::Out);
    const auto chord_line = std::find(out.rbegin(), out.rend(), kTypedB.front()).base() - 1;
    const int b_before = static_cast<int>(std::count(out.begin(), chord_line, kTypedB.back()));
    ASSERT_TRUE(driver_->wait_for_line(Channel::Out, kTypedB.back(), b_before + 1));
    const auto trace = trace_lines(*driver_);
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 3, trace.end()), kTypedB) << "burst " << burst;
  }
}

// No byte for ten seconds: the driver says the device went silent after half a second, then
// sleeps in its read, makes no event, and types the next tap as if nothing had happened.
TEST_F(LineFault, AStalledLineUsesNoProcessorAndMakesNoEvents) {
  ASSERT_NO_FATAL_FAILURE(start_typing());
  expected_messages_ = silence_and_return();
  expect_no_processor_use_for(std::chrono::seconds(10));
  pty_.write(tap(0x08));
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, kTypedB.back()));
  EXPECT_EQ(trace_lines(*driver_), typed_a_then_b());
}

// After the probe, a flood of bytes with bit 7 set: every one is dropped while waiting for a
// packet start, so no packet is ever handled; once the flood stops the driver sleeps in its read,
// and the first packet start after it is framed right.
TEST_F(LineFault, ContinuationBytesAloneNeverMakeAPacket) {
  ASSERT_NO_FATAL_FAILURE(start_typing());
  expected_messages_ = silence_and_return();  // the flood makes no packet: the line is quiet
  std::mt19937 random(7);
  for (int chunk = 0; chunk < 64; ++chunk) pty_.write(random_bytes(random, 1024, 0x80));
  ASSERT_TRUE(pty_.wait_until_read(kPacketSize - 1));
  expect_no_processor_use_for(std::chrono::seconds(2));
  pty_.write(tap(0x08));
  ASSERT_TRUE(driver_->wait_for_line(Channel::Out, kTypedB.back()));
  EXPECT_EQ(trace_lines(*driver_), typed_a_then_b());
}

// A device that sends only continuation bytes from the start fails the probe: the driver says
// the port is no device and ends, having handled nothing.
TEST(LineFaultAtStart, ADeviceOfContinuationBytesOnlyIsNotDetected) {
  testing::TempDir dir;
  PseudoTerminal pty;
  std::mt19937 random(11);
  pty.write(random_bytes(random, 4096, 0x80));
  ChildProcess driver(driver_launch(
      {"-f", dir.write("k.ini", "0 0L00 = \"a\"\n"), "--output", "trace", "--port", pty.path()}));
  EXPECT_EQ(driver.wait_for_exit(), 1);
  EXPECT_EQ(
      driver_messages(driver),
      testing::with_ports_not_tried(
          {"Plectrel not detected", "  " + pty.path() + ": data not in the device's packet format"},
          {pty.path()}));
  EXPECT_TRUE(trace_lines(driver).empty());
}

}  // namespace
}  // namespace plectrel
