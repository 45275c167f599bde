// The probe rules on their own: the probe's bytes are framed as the link frames them, and the
// port passes on the well-formed packets framed, so noise at open or on the line does not fail a
// device, and a sender of anything else still fails.
#include "app/probe.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/device_stream.hpp"

namespace plectrel {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

const std::vector<std::uint8_t> kStream =
    bytes_of(testing::device_packets({0x04, 0x123, 0x1FFF, 0, 0x40, 0x04}));

// A well-formed probe that starts `start` bytes into a packet's tail: the continuation bytes
// 0x81 come first, then packets cut off at byte 20.
std::vector<std::uint8_t> probe_starting_at(std::size_t start) {
  std::vector<std::uint8_t> probe(start, 0x81);
  probe.insert(probe.end(), kStream.begin(), kStream.begin() + (kProbeSize - start));
  return probe;
}

// The first 20 bytes of `noise` followed by the device's stream.
std::vector<std::uint8_t> after(std::vector<std::uint8_t> noise) {
  noise.insert(noise.end(), kStream.begin(), kStream.end());
  noise.resize(kProbeSize);
  return noise;
}

TEST(ProbeVerdict, PassesAWellFormedStreamWhereverItStarts) {
  for (std::size_t start = 0; start < 5; ++start) {
    EXPECT_EQ(judge_probe(probe_starting_at(start)), ProbeVerdict::Passed) << "start " << start;
    EXPECT_GE(count_well_formed_packets(probe_starting_at(start)), 3) << "start " << start;
  }
}

TEST(ProbeVerdict, IgnoresTheBytesBeforeTheStart) {
  auto probe = probe_starting_at(3);
  probe[0] = 0x90;  // would not fit position 4
  probe[1] = 0xFF;
  EXPECT_EQ(judge_probe(probe), ProbeVerdict::Passed);
}

// One stray byte anywhere, in place of a byte of the stream or in addition to it, with bit 7
// clear (it starts a packet) or set (it shifts one), and a partial packet at open: the device
// passes.
TEST(ProbeVerdict, PassesWithOneStrayByteAnywhereOrAPartialPacketAtOpen) {
  for (std::size_t index = 0; index < kProbeSize; ++index) {
    for (const std::uint8_t stray : {0x05, 0x7F, 0x81, 0xC4, 0xFF}) {
      auto replaced = probe_starting_at(0);
      replaced[index] = stray;
      EXPECT_EQ(judge_probe(replaced), ProbeVerdict::Passed)
          << "byte " << index << " replaced by " << int{stray};
      std::vector<std::uint8_t> inserted = kStream;
      inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(index), stray);
      inserted.resize(kProbeSize);
      EXPECT_EQ(judge_probe(inserted), ProbeVerdict::Passed)
          << int{stray} << " inserted before byte " << index;
    }
  }
  EXPECT_EQ(judge_probe(after({0x04, 0x80, 0x81})), ProbeVerdict::Passed) << "partial packet";
  EXPECT_EQ(judge_probe(after({0x04, 0x80, 0x81, 0x22})), ProbeVerdict::Passed)
      << "partial packet and a stray byte";
}

// What other senders on a serial port send fails, as does a device whose packets are
// malformed at their last byte or a stream with only one packet in it.
TEST(ProbeVerdict, FailsOnWhatIsNoDevicesStream) {
  const std::vector<std::uint8_t> text = bytes_of("login: root\r\nPassword");
  EXPECT_EQ(judge_probe(text), ProbeVerdict::TooFewPackets) << "text";
  EXPECT_EQ(judge_probe(std::vector<std::uint8_t>(kProbeSize, 0xFF)), ProbeVerdict::TooFewPackets)
      << "a line stuck high";
  EXPECT_EQ(judge_probe(std::vector<std::uint8_t>(kProbeSize, 0x00)), ProbeVerdict::TooFewPackets)
      << "a line stuck low (a break)";
  auto last_byte_out_of_range = probe_starting_at(0);
  for (std::size_t index = 4; index < kProbeSize; index += kPacketSize) {
    last_byte_out_of_range[index] = 0x90;
  }
  EXPECT_EQ(judge_probe(last_byte_out_of_range), ProbeVerdict::TooFewPackets) << "byte 4 0x90";
  std::vector<std::uint8_t> one_packet(kProbeSize, 0x01);
  std::copy(kStream.begin(), kStream.begin() + kPacketSize, one_packet.begin() + 7);
  EXPECT_EQ(judge_probe(one_packet), ProbeVerdict::TooFewPackets) << "one packet";
}

// Random noise, of every kind of byte, almost never frames two packets: not one of a thousand
// noisy probes passes.
TEST(ProbeVerdict, FailsOnNoise) {
  std::mt19937 random(2026);
  for (int probe_number = 0; probe_number < 1000; ++probe_number) {
    std::vector<std::uint8_t> noise(kProbeSize);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(judge_probe(noise), ProbeVerdict::TooFewPackets) << "probe " << probe_number;
  }
}

}  // namespace
}  // namespace plectrel
