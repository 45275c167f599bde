// The termios adapter on real pseudo-terminals: how it sets the port up, exclusive access, the
// probe read and the loss of the device.
#include "platform/linux/serial_port.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "faults/run_as_nobody.hpp"
#include "support/device_stream.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"
#include "support/terminal_settings.hpp"

namespace plectrel {
namespace {

using testing::current_settings;
using testing::expect_same_settings;
using testing::PseudoTerminal;
using testing::settings_of_another_program;

// What the port goes through before it is let go: opened only; opened and probed without
// success; linked, with reads waiting for the rest of a packet; linked and read from while a
// silence is watched for (the reads then time out on their own).
enum class PortUse { Opened, ProbeFailed, LinkedWaitingForAPacket, LinkedWatchingForSilence };

class PortLetGo : public ::testing::TestWithParam<PortUse> {};

TEST_P(PortLetGo, PutsTheSettingsItFoundBack) {
  PseudoTerminal pty;
  const termios found = settings_of_another_program(pty.slave());
  LinuxSerialPort port;
  ASSERT_TRUE(port.open(pty.path()));
  const termios in_use = current_settings(pty.slave());
  ASSERT_EQ(cfgetispeed(&in_use), B2400) << "the port was set up";
  if (GetParam() == PortUse::ProbeFailed) {
    std::array<std::uint8_t, 20> probe{};
    ASSERT_TRUE(port.read_probe(probe));
  }
  if (GetParam() == PortUse::LinkedWaitingForAPacket) {
    ASSERT_TRUE(port.set_blocking_reads());
    port.expect_bytes(5);
  }
  if (GetParam() == PortUse::LinkedWatchingForSilence) {
    port.set_silence_timeout(std::chrono::milliseconds(200));
    ASSERT_TRUE(port.set_blocking_reads());
    pty.write("\x04");
    port.expect_bytes(5);
    std::uint8_t byte = 0;
    ASSERT_EQ(port.read_byte(byte), ReadOutcome::Byte);
  }
  port.close();
  expect_same_settings(found, current_settings(pty.slave()));
}

INSTANTIATE_TEST_SUITE_P(Uses, PortLetGo,
                         ::testing::Values(PortUse::Opened, PortUse::ProbeFailed,
                                           PortUse::LinkedWaitingForAPacket,
                                           PortUse::LinkedWatchingForSilence),
                         [](const auto& info) {
                           switch (info.param) {
                             case PortUse::Opened:
                               return "Opened";
                             case PortUse::ProbeFailed:
                               return "ProbeFailed";
                             case PortUse::LinkedWaitingForAPacket:
                               return "Linked";
                             case PortUse::LinkedWatchingForSilence:
                               return "LinkedWatchingForSilence";
                           }
                           return "";
                         });

TEST(LinuxSerialPort, PutsTheSettingsBackAlsoWhenItIsDestroyedOpen) {
  PseudoTerminal pty;
  const termios found = settings_of_another_program(pty.slave());
  {
    LinuxSerialPort port;
    ASSERT_TRUE(port.open(pty.path()));
  }
  expect_same_settings(found, current_settings(pty.slave()));
}

TEST(LinuxSerialPort, SetsThePortUpRaw2400BaudEightDataBitsNoParityOneStopBitNoFlowControl) {
  PseudoTerminal pty;
  LinuxSerialPort port;
  ASSERT_TRUE(port.open(pty.path()));
  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave(), &settings), 0);
  EXPECT_EQ(cfgetispeed(&settings), B2400);
  EXPECT_EQ(cfgetospeed(&settings), B2400);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_NE(settings.c_cflag & CREAD, 0u);
}

TEST(LinuxSerialPort, ReportsTheSystemsReasonWhenThePortCannotBeOpened) {
  plectrel::testing::TempDir dir;
  LinuxSerialPort port;
  auto missing = port.open(dir.file("ttyMissing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");
  auto not_a_terminal = port.open(dir.write("plain-file", "x"));
  ASSERT_FALSE(not_a_terminal);
  EXPECT_EQ(not_a_terminal.error().message, "not a serial port");
}

// A user outside the port's group is told which group that is and how to join it; where the
// group's members may not read the port either, joining would not help and is not suggested.
struct AccessCase {
  const char* group;
  mode_t mode;
  const char* message;
};

class PortAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(PortAccess, NamesTheGroupThatMayUseThePort) {
  const group* owner = getgrnam(GetParam().group);
  if (owner == nullptr) GTEST_SKIP() << "no group " << GetParam().group << " on this system";
  PseudoTerminal pty;
  ASSERT_EQ(chown(pty.path().c_str(), 0, owner->gr_gid), 0);
  ASSERT_EQ(chmod(pty.path().c_str(), GetParam().mode), 0);
  const auto result = testing::run_as_nobody([&] {
    LinuxSerialPort port;
    auto opened = port.open(pty.path());
    return std::pair{opened ? 0 : 1, opened ? std::string() : opened.error().message};
  });
  ASSERT_TRUE(result.problem.empty()) << result.problem;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.text, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PortAccess,
    ::testing::Values(
        AccessCase{"dialout", 0660,
                   "Permission denied (the port belongs to the group dialout: join "
                   "it with \"sudo adduser $USER dialout\", then log in again)"},
        AccessCase{"dialout", 0600, "Permission denied (the port belongs to the group dialout)"},
        AccessCase{"root", 0660, "Permission denied (the port belongs to the group root)"}),
    [](const auto& info) {
      return std::string(info.param.group) + ((info.param.mode & S_IRGRP) ? "Readable" : "Closed");
    });

TEST(LinuxSerialPort, HoldsThePortForItselfUntilItClosesIt) {
  PseudoTerminal pty;
  LinuxSerialPort first;
  LinuxSerialPort second;
  ASSERT_TRUE(first.open(pty.path()));
  auto refused = second.open(pty.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Device or resource busy (held by another program)");
  first.close();
  EXPECT_TRUE(second.open(pty.path())) << "the closed port is left free for the next one";
}

TEST(LinuxSerialPort, SkipsAPortAnotherProgramHoldsExclusively) {
  PseudoTerminal pty;
  ASSERT_EQ(ioctl(pty.slave(), TIOCEXCL), 0);
  LinuxSerialPort port;
  auto refused = port.open(pty.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Device or resource busy (held by another program)");
  int still_held = 0;
  ASSERT_EQ(ioctl(pty.slave(), TIOCGEXCL, &still_held), 0);
  EXPECT_EQ(still_held, 1) << "the other program's exclusive mode is not the driver's to clear";
}

TEST(LinuxSerialPort, ProbeReadTakesExactlyTheBytesAskedForAndLeavesTheRest) {
  PseudoTerminal pty;
  const std::string stream = testing::idle_probe() + testing::device_packets({0x04});
  pty.write(stream);
  LinuxSerialPort port;
  ASSERT_TRUE(port.open(pty.path()));
  std::array<std::uint8_t, 20> probe{};
  auto delivered = port.read_probe(probe);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered.value(), probe.size());
  EXPECT_EQ(std::string(probe.begin(), probe.end()), stream.substr(0, probe.size()));
  ASSERT_TRUE(port.set_blocking_reads());
  for (std::size_t i = probe.size(); i < stream.size(); ++i) {
    std::uint8_t byte = 0;
    ASSERT_EQ(port.read_byte(byte), ReadOutcome::Byte);
    EXPECT_EQ(byte, static_cast<std::uint8_t>(stream[i])) << "byte " << i;
  }
}

TEST(LinuxSerialPort, ProbeReadEndsAtItsTimeOutWithWhatHasArrived) {
  PseudoTerminal pty;
  pty.write(testing::device_packets({0}).substr(0, 3));
  LinuxSerialPort port;
  ASSERT_TRUE(port.open(pty.path()));
  std::array<std::uint8_t, 20> probe{};
  auto delivered = port.read_probe(probe);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered.value(), 3u);
}

TEST(LinuxSerialPort, ReportsTheDeviceLostWhenTheLineHangsUp) {
  PseudoTerminal pty;
  LinuxSerialPort port;
  ASSERT_TRUE(port.open(pty.path()));
  ASSERT_TRUE(port.set_blocking_reads());
  pty.unplug();
  std::uint8_t byte = 0;
  EXPECT_EQ(port.read_byte(byte), ReadOutcome::Lost);
  port.close();
}

// While a silence is watched for, the port hands over each byte as it comes, whatever the
// reader expects, and its line settings stay as they are from packet to packet: no change of
// the terminal stands on a packet's way.
TEST(LinuxSerialPort, WatchingForSilenceHandsOverBytesAsTheyComeWithTheSettingsUnchanged) {
  PseudoTerminal pty;
  LinuxSerialPort port;
  port.set_silence_timeout(std::chrono::milliseconds(500));
  ASSERT_TRUE(port.open(pty.path()));
  ASSERT_TRUE(port.set_blocking_reads());
  const std::string stream = testing::device_packets({0x04, 0});
  std::uint8_t byte = 0;
  // The first packet and the first byte of the next together, then the rest one at a time.
  pty.write(stream.substr(0, 6));
  port.expect_bytes(5);
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_EQ(port.read_byte(byte), ReadOutcome::Byte);
    EXPECT_EQ(byte, static_cast<std::uint8_t>(stream[i])) << "byte " << i;
  }
  const termios settled = current_settings(pty.slave());
  for (std::size_t i = 6; i < stream.size(); ++i) {
    port.expect_bytes(stream.size() - i);
    pty.write(stream.substr(i, 1));
    ASSERT_EQ(port.read_byte(byte), ReadOutcome::Byte) << "byte " << i;
    EXPECT_EQ(byte, static_cast<std::uint8_t>(stream[i])) << "byte " << i;
    expect_same_settings(settled, current_settings(pty.slave()));
  }
}

// A read that times out and one on a line that hung up both bring nothing: the port tells them
// apart, the lost device at once and the silence only once the time-out has passed.
enum class LineEnd { HungUp, Quiet };

class WatchedLineEnd : public ::testing::TestWithParam<LineEnd> {};

TEST_P(WatchedLineEnd, IsReportedAsWhatItIs) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTimeout = std::chrono::milliseconds(300);
  PseudoTerminal pty;
  LinuxSerialPort port;
  port.set_silence_timeout(kTimeout);
  ASSERT_TRUE(port.open(pty.path()));
  ASSERT_TRUE(port.set_blocking_reads());
  pty.write("\x04");
  std::uint8_t byte = 0;
  port.expect_bytes(5);
  ASSERT_EQ(port.read_byte(byte), ReadOutcome::Byte);
  if (GetParam() == LineEnd::HungUp) pty.unplug();
  const auto start = Clock::now();
  ReadOutcome outcome = ReadOutcome::NoData;
  while (outcome == ReadOutcome::NoData) outcome = port.read_byte(byte);
  const auto waited = Clock::now() - start;
  if (GetParam() == LineEnd::HungUp) {
    EXPECT_EQ(outcome, ReadOutcome::Lost);
    EXPECT_LT(waited, kTimeout) << "a hang-up is not waited out as a silence";
  } else {
    EXPECT_EQ(outcome, ReadOutcome::Silent);
    EXPECT_GE(waited, kTimeout);
  }
  port.close();
}

INSTANTIATE_TEST_SUITE_P(Ends, WatchedLineEnd, ::testing::Values(LineEnd::HungUp, LineEnd::Quiet),
                         [](const auto& info) {
                           return info.param == LineEnd::HungUp ? "HungUp" : "Quiet";
                         });

}  // namespace
}  // namespace plectrel
