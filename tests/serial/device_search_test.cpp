// The device search on real pseudo-terminals through the Linux adapter: which streams pass the
// probe, why the others fail, and that each failed port is let go before the next is tried.
#include "app/device_search.hpp"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <memory>

#include "platform/linux/serial_port.hpp"
#include "support/device_stream.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/quiet_events.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::device_packets;
using testing::idle_probe;
using testing::PseudoTerminal;

constexpr const char* kNotPacketFormat = "data not in the device's packet format";

// The stream with its byte at `index` replaced.
std::string with_byte(std::string stream, std::size_t index, std::uint8_t value) {
  stream.replace(index, 1, 1, static_cast<char>(value));
  return stream;
}

struct StreamCase {
  const char* name;
  std::string stream;   // what the device has sent when the driver opens the port
  const char* failure;  // nullptr: the probe passes
};

std::vector<StreamCase> stream_cases() {
  const std::string five_packets = device_packets({0, 0x04, 0x1FFF, 0x40, 0});
  return {
      {"well_formed", five_packets, nullptr},
      {"starts_mid_packet", five_packets.substr(3), nullptr},
      {"starts_at_byte_4", five_packets.substr(1), nullptr},
      // Noise at open or on the line spoils only the packets it touches.
      {"continuation_bytes_at_open", std::string(5, '\x81') + five_packets, nullptr},
      {"a_stray_start_byte_at_open", "\x05" + five_packets, nullptr},
      {"a_partial_packet_at_open", five_packets.substr(0, 3) + five_packets, nullptr},
      {"bad_byte_at_position_0", with_byte(five_packets, 10, 0x81), nullptr},
      {"bad_byte_at_position_1", with_byte(five_packets, 6, 0x01), nullptr},
      {"bad_byte_at_position_2", with_byte(five_packets, 12, 0x7F), nullptr},
      {"bad_byte_at_position_3", with_byte(five_packets, 18, 0x00), nullptr},
      {"bad_byte_at_position_4", with_byte(five_packets, 9, 0x90), nullptr},
      // What is not the device's stream.
      {"continuation_bytes_only", std::string(20, '\x81'), kNotPacketFormat},
      {"text", "login: root\r\nPassword: ", kNotPacketFormat},
      {"one_packet_in_noise",
       std::string(7, '\x33') + five_packets.substr(5, 5) +
           "\x91\x22\x33\xc4"
           "\x05\x96\x07\x88",
       kNotPacketFormat},
      {"every_byte_4_out_of_range",
       with_byte(with_byte(with_byte(with_byte(five_packets, 4, 0x90), 9, 0x90), 14, 0x90), 19,
                 0x90),
       kNotPacketFormat},
      {"fewer_than_20_bytes", five_packets.substr(0, 19), "only 19 of 20 bytes within 400 ms"},
      {"silent", "", "no data within 400 ms"},
  };
}

class StreamProbe : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamProbe, DecidesAsThePacketFormatSays) {
  PseudoTerminal pty;
  pty.write(GetParam().stream);
  LinuxSerialPort port;
  const DeviceSearch search = find_device({pty.path()}, port, testing::QuietEvents{});
  if (GetParam().failure == nullptr) {
    EXPECT_EQ(search.found, pty.path());
    EXPECT_TRUE(search.failures.empty());
  } else {
    EXPECT_EQ(search.found, std::nullopt);
    ASSERT_EQ(search.failures.size(), 1u);
    EXPECT_EQ(search.failures[0].path, pty.path());
    EXPECT_EQ(search.failures[0].reason, GetParam().failure);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamProbe, ::testing::ValuesIn(stream_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceSearch, LeavesTheBytesAfterTheProbeForThePacketLoop) {
  PseudoTerminal pty;
  const std::string after_probe = device_packets({0x04, 0});
  pty.write(idle_probe() + after_probe);
  LinuxSerialPort port;
  ASSERT_EQ(find_device({pty.path()}, port, testing::QuietEvents{}).found, pty.path());
  ASSERT_TRUE(port.set_blocking_reads());
  for (char expected : after_probe) {
    std::uint8_t byte = 0;
    ASSERT_EQ(port.read_byte(byte), ReadOutcome::Byte);
    EXPECT_EQ(byte, static_cast<std::uint8_t>(expected));
  }
}

// Each failing port is closed before the next is tried: it is free again afterwards, and the
// next port's probe start is found in its own bytes.
TEST(DeviceSearch, GoesOnPastFailingPortsToTheFirstGoodOne) {
  plectrel::testing::TempDir dir;
  PseudoTerminal held;
  ASSERT_EQ(ioctl(held.slave(), TIOCEXCL), 0);
  PseudoTerminal misformatted;
  misformatted.write("login: root\r\nPassword: ");
  PseudoTerminal good;
  good.write(idle_probe());
  PseudoTerminal unused;
  unused.write(idle_probe());
  const std::string missing = dir.file("ttyGone");

  LinuxSerialPort port;
  const DeviceSearch search =
      find_device({missing, held.path(), misformatted.path(), good.path(), unused.path()}, port,
                  testing::QuietEvents{});

  EXPECT_EQ(search.found, good.path());
  ASSERT_EQ(search.failures.size(), 3u);
  EXPECT_EQ(search.failures[0].path, missing);
  EXPECT_EQ(search.failures[0].reason, "cannot open: No such file or directory");
  EXPECT_EQ(search.failures[1].path, held.path());
  EXPECT_EQ(search.failures[1].reason,
            "cannot open: Device or resource busy (held by another program)");
  EXPECT_EQ(search.failures[2].path, misformatted.path());
  EXPECT_EQ(search.failures[2].reason, kNotPacketFormat);

  LinuxSerialPort other;
  EXPECT_TRUE(other.open(misformatted.path())) << "the failed port was not let go";
  EXPECT_FALSE(other.open(good.path())) << "the port found is kept";
  EXPECT_TRUE(other.open(unused.path()));
}

}  // namespace
}  // namespace plectrel
