// The termios adapter on real pseudo-terminals: how it sets the port up, exclusive access, the
// probe read and the loss of the device.
#include "platform/linux/serial_port.hpp"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>

#include "support/device_stream.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::PseudoTerminal;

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
  EXPECT_NE(not_a_terminal.error().message.find("Inappropriate ioctl for device"),
            std::string::npos)
      << not_a_terminal.error().message;
}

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

}  // namespace
}  // namespace plectrel
