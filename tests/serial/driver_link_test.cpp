// The plectrel executable on pseudo-terminals: it types the chords the device sends after the
// probe, reports the ports it could not use, ends cleanly on SIGINT and SIGTERM, and rides out
// the device being unplugged and plugged back in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/ports_not_tried.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_settings.hpp"

namespace plectrel {
namespace {

using testing::Arriving;
using testing::Channel;
using testing::ChildProcess;
using testing::current_settings;
using testing::device_packets;
using testing::driver_launch;
using testing::driver_messages;
using testing::expect_same_settings;
using testing::idle_probe;
using testing::PseudoTerminal;
using testing::settings_of_another_program;

using testing::kTwoLetterKeymap;
using testing::kTypedA;
using testing::kTypedB;

std::string tap(ChordCode code) {
  return device_packets({code, code, 0});
}

// The trace lines among everything the driver printed on standard output.
std::vector<std::string> trace_lines(const ChildProcess& driver) {
  std::vector<std::string> trace;
  for (const auto& line : driver.lines(Channel::Out)) {
    if (line.rfind("chord ", 0) == 0 || line.rfind("key ", 0) == 0) trace.push_back(line);
  }
  return trace;
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class DriverLink : public ::testing::Test {
 protected:
  std::vector<std::string> driver_args(const std::vector<std::string>& ports) {
    std::vector<std::string> args = {"-f", keymap_, "--output", "trace"};
    for (const auto& port : ports) args.insert(args.end(), {"--port", port});
    return args;
  }

  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", kTwoLetterKeymap);
};

// The probe's 20 bytes are the device's first: a chord typed while they were read is typed
// once, like any later one, whether it lies within them or runs on past their end.
struct ProbeCase {
  const char* name;
  std::string stream;
  std::vector<std::string> typed;
};

class ChordDuringTheProbe : public DriverLink, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ChordDuringTheProbe, IsTypedOnce) {
  PseudoTerminal pty;
  pty.write(GetParam().stream);
  ChildProcess driver(driver_launch(driver_args({pty.path()})));
  const auto& typed = GetParam().typed;
  ASSERT_TRUE(
      driver.wait_for_line(Channel::Out, typed.back(),
                           static_cast<int>(std::count(typed.begin(), typed.end(), typed.back()))));
  ASSERT_TRUE(pty.wait_until_read());
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(trace_lines(driver), typed);
  EXPECT_TRUE(driver_messages(driver).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ChordDuringTheProbe,
    ::testing::Values(
        ProbeCase{"TapWithinTheProbe", device_packets({0x08, 0, 0, 0}) + tap(0x04),
                  joined(kTypedB, kTypedA)},
        ProbeCase{"PressInTheProbeReleaseAfterIt", device_packets({0, 0, 0, 0x08, 0}) + tap(0x04),
                  joined(kTypedB, kTypedA)},
        // Opened two bytes into a packet: the probe ends within the packet of the press.
        ProbeCase{"PacketAcrossTheProbesEnd",
                  device_packets({0}).substr(3) + device_packets({0, 0, 0, 0x08, 0}) + tap(0x04),
                  joined(kTypedB, kTypedA)},
        ProbeCase{"TapAfterTheProbe", idle_probe() + tap(0x04) + tap(0x08),
                  joined(kTypedA, kTypedB)},
        // Noise at open, or a byte lost within the probe, fails neither the probe nor the tap
        // in it: the probe frames its bytes as the link does.
        ProbeCase{"TapWithinTheProbeAfterAStrayByte",
                  "\x33" + device_packets({0x08, 0, 0, 0}) + tap(0x04), joined(kTypedB, kTypedA)},
        ProbeCase{"TapWithinTheProbeAfterAPartialPacket",
                  device_packets({0x08}).substr(0, 3) + device_packets({0x08, 0, 0, 0}) + tap(0x04),
                  joined(kTypedB, kTypedA)},
        ProbeCase{"AByteLostWithinTheProbe",
                  device_packets({0, 0}).erase(6, 1) + device_packets({0x08, 0}) + tap(0x04),
                  joined(kTypedB, kTypedA)}),
    [](const auto& info) { return std::string(info.param.name); });

// Opened in the middle of a packet: the probe starts at the first packet start, and the loop
// drops the continuation bytes that follow the probe until a packet starts.
TEST_F(DriverLink, FindsItsFeetInAStreamOpenedMidPacket) {
  PseudoTerminal pty;
  const std::string stream = device_packets({0, 0, 0, 0, 0}).substr(2) + tap(0x04);
  pty.write(stream);
  ChildProcess driver(driver_launch(driver_args({pty.path()})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back()));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(trace_lines(driver), kTypedA);
}

class StopSignal : public DriverLink, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheDriverWithStatus0) {
  PseudoTerminal pty;
  pty.write(idle_probe() + tap(0x04));
  ChildProcess driver(driver_launch(driver_args({pty.path()})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back()));
  EXPECT_EQ(driver.stop_with(GetParam()), 0);
}

// SIGHUP ends the driver only when its terminal closes; sent by someone, it reloads the keymaps
// (reload_on_sighup_test.cpp).
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(DriverLink, SaysWhyEachPortFailedWhenNoDeviceIsFound) {
  PseudoTerminal held;
  ASSERT_EQ(ioctl(held.slave(), TIOCEXCL), 0);
  PseudoTerminal silent;
  PseudoTerminal short_of_data;
  short_of_data.write(idle_probe().substr(0, 7));
  PseudoTerminal noise;
  noise.write(std::string(20, '\xff'));
  const std::string missing = dir_.file("ttyGone");

  ChildProcess driver(driver_launch(
      driver_args({missing, held.path(), silent.path(), short_of_data.path(), noise.path()})));

  EXPECT_EQ(driver.wait_for_exit(), 1);
  EXPECT_EQ(driver_messages(driver),
            testing::with_ports_not_tried(
                {
                    "Plectrel not detected",
                    "  " + missing + ": cannot open: No such file or directory",
                    "  " + held.path() +
                        ": cannot open: Device or resource busy (held by another program)",
                    "  " + silent.path() + ": no data within 400 ms",
                    "  " + short_of_data.path() + ": only 7 of 20 bytes within 400 ms",
                    "  " + noise.path() + ": data not in the device's packet format",
                },
                {missing, held.path(), silent.path(), short_of_data.path(), noise.path()}));
  EXPECT_TRUE(trace_lines(driver).empty());
}

// Ports tried without success may be a serial console or a modem: each is left as it was.
TEST_F(DriverLink, LeavesThePortsThatFailTheProbeAsItFoundThem) {
  PseudoTerminal silent;
  PseudoTerminal noise;
  const termios silent_found = settings_of_another_program(silent.slave());
  const termios noise_found = settings_of_another_program(noise.slave(), Arriving::Untouched);
  noise.write(std::string(20, '\xff'));
  ChildProcess driver(driver_launch(driver_args({silent.path(), noise.path()})));
  EXPECT_EQ(driver.wait_for_exit(), 1);
  expect_same_settings(silent_found, current_settings(silent.slave()));
  expect_same_settings(noise_found, current_settings(noise.slave()));
}

TEST_F(DriverLink, PutsTheSettingsOfItsPortBackWhenItStops) {
  PseudoTerminal pty;
  const termios found = settings_of_another_program(pty.slave(), Arriving::Untouched);
  pty.write(idle_probe() + tap(0x04));
  ChildProcess driver(driver_launch(driver_args({pty.path()})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back()));
  const termios in_use = current_settings(pty.slave());
  ASSERT_EQ(cfgetispeed(&in_use), B2400);
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  expect_same_settings(found, current_settings(pty.slave()));
}

TEST_F(DriverLink, UsesTheFirstGoodPortAfterAFailingOne) {
  PseudoTerminal noise;
  noise.write(std::string(20, '\x00'));
  PseudoTerminal good;
  good.write(idle_probe() + tap(0x04));
  ChildProcess driver(driver_launch(driver_args({noise.path(), good.path()})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back()));
  const auto files = driver.open_files();
  EXPECT_EQ(std::count(files.begin(), files.end(), noise.path()), 0) << "failed port left open";
  EXPECT_EQ(std::count(files.begin(), files.end(), good.path()), 1);
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
}

// A USB adapter pulled out and plugged back in, its stable name a symbolic link: the driver
// says so, lets go of the port, waits without using the processor, and types again once the
// device is back.
class Replug : public DriverLink {
 protected:
  void link_to(const std::string& target) { testing::point_link_at(link_, target); }
  void unplug(PseudoTerminal& pty) { testing::unplug_behind_link(link_, pty); }

  // A driver linked to `pty` through the link, which types a tap and is then unplugged; none
  // if the tap was not typed.
  std::unique_ptr<ChildProcess> start_typing_then_unplug(PseudoTerminal& pty) {
    pty.write(idle_probe() + tap(0x04));
    link_to(pty.path());
    auto driver = std::make_unique<ChildProcess>(driver_launch(driver_args({link_})));
    if (!driver->wait_for_line(Channel::Out, kTypedA.back())) return nullptr;
    unplug(pty);
    return driver;
  }

  const std::string link_ = dir_.file("plectrel-by-id");
};

TEST_F(Replug, ReportsTheLossWaitsIdleAndTypesAgainWhenTheDeviceIsBack) {
  PseudoTerminal first;
  // The device goes in the middle of a packet; the packets after the reconnection are framed
  // afresh, not appended to its first two bytes.
  first.write(idle_probe() + tap(0x04) + device_packets({0x0C}).substr(0, 2));
  link_to(first.path());
  ChildProcess driver(driver_launch(driver_args({link_})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back()));
  ASSERT_TRUE(first.wait_until_read());

  const std::string old_path = first.path();
  unplug(first);
  ASSERT_TRUE(driver.wait_for_line(
      Channel::Err, "Plectrel connection lost on " + link_ + ", waiting for it to come back"));
  const auto files = driver.open_files();
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [&](const std::string& f) { return f.find(old_path) == 0; }),
            0)
      << "the lost port is still open";

  // Idle while the device is gone: a driver that retried without pausing would use most of the
  // processor over this time, even on a busy machine.
  const long long cpu_before = driver.cpu_time_ns();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_LT(driver.cpu_time_ns() - cpu_before, 200'000'000LL);

  // The chord typed while the device is probed again is typed, once.
  PseudoTerminal second;
  second.write(device_packets({0x08, 0, 0, 0}) + idle_probe());
  link_to(second.path());
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, "Plectrel reconnected on " + link_));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedB.back()));
  ASSERT_TRUE(second.wait_until_read());
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(trace_lines(driver), joined(kTypedA, kTypedB));
  EXPECT_EQ(driver_messages(driver),
            (std::vector<std::string>{
                "Plectrel connection lost on " + link_ + ", waiting for it to come back",
                "Plectrel not back on " + link_ + ": cannot open: No such file or directory",
                "Plectrel reconnected on " + link_,
            }))
      << "the loss and the reason it lasts are each reported once";
}

// While the device stays away, each new reason is said once, as it changes: gone, then present
// but not a serial port, then held by another program.
TEST_F(Replug, SaysWhyTheDeviceIsNotBackEachTimeTheReasonChanges) {
  PseudoTerminal pty;
  const auto linked = start_typing_then_unplug(pty);
  ASSERT_TRUE(linked);
  ChildProcess& driver = *linked;
  const std::string not_back = "Plectrel not back on " + link_ + ": ";
  ASSERT_TRUE(
      driver.wait_for_line(Channel::Err, not_back + "cannot open: No such file or directory"));
  link_to(dir_.write("not-a-port", "x"));
  ASSERT_TRUE(driver.wait_for_line(Channel::Err, not_back + "cannot open: not a serial port"));
  PseudoTerminal held;
  ASSERT_EQ(ioctl(held.slave(), TIOCEXCL), 0);
  link_to(held.path());
  ASSERT_TRUE(driver.wait_for_line(
      Channel::Err, not_back + "cannot open: Device or resource busy (held by another program)"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two attempts more
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(driver_messages(driver),
            (std::vector<std::string>{
                "Plectrel connection lost on " + link_ + ", waiting for it to come back",
                not_back + "cannot open: No such file or directory",
                not_back + "cannot open: not a serial port",
                not_back + "cannot open: Device or resource busy (held by another program)",
            }));
}

// The cable is pulled while a chord is held; the device comes back with no button pressed. The
// chord that was down is not typed then: the recognizer starts afresh after a loss.
TEST_F(Replug, NoChordFromBeforeTheLossIsTypedWhenTheDeviceIsBack) {
  PseudoTerminal first;
  first.write(idle_probe() + tap(0x04));
  link_to(first.path());
  ChildProcess driver(driver_launch(driver_args({link_})));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back()));  // linked
  first.write(device_packets({0x08, 0x08}));                        // held when pulled
  ASSERT_TRUE(first.wait_until_read());
  unplug(first);
  ASSERT_TRUE(driver.wait_for_line(
      Channel::Err, "Plectrel connection lost on " + link_ + ", waiting for it to come back"));

  PseudoTerminal second;
  second.write(idle_probe() + device_packets({0, 0}) + tap(0x04));
  link_to(second.path());
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, kTypedA.back(), 2));
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(trace_lines(driver), joined(kTypedA, kTypedA));
}

TEST_F(Replug, StopsWithStatus0WhileWaitingForTheDevice) {
  PseudoTerminal pty;
  const auto driver = start_typing_then_unplug(pty);
  ASSERT_TRUE(driver);
  ASSERT_TRUE(driver->wait_for_line(
      Channel::Err, "Plectrel connection lost on " + link_ + ", waiting for it to come back"));
  EXPECT_EQ(driver->stop_with(SIGINT), 0);
}

}  // namespace
}  // namespace plectrel
