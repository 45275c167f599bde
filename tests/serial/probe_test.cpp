// The probe rules on their own: where the probe starts, and which bytes after the start break
// the packet format.
#include "app/probe.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/device_stream.hpp"

namespace plectrel {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return {text.begin(), text.end()};
}

// A well-formed probe that starts `start` bytes into a packet's tail: the continuation bytes
// 0x81 come first, then packets cut off at byte 20.
std::vector<std::uint8_t> probe_starting_at(std::size_t start) {
  std::vector<std::uint8_t> probe(start, 0x81);
  const auto packets = bytes_of(testing::device_packets({0x04, 0x123, 0x1FFF, 0, 0x40}));
  probe.insert(probe.end(), packets.begin(), packets.begin() + (kProbeSize - start));
  return probe;
}

// A byte that breaks the framing rules at `position`.
std::uint8_t misfit_for(int position) {
  if (position == 0) return 0x80;
  if (position == 4) return 0x90;  // bit 7 set, but the upper four bits are not 8
  return 0x05;
}

TEST(ProbeStart, IsTheFirstOfTheFiveLeadingBytesWithBit7Clear) {
  for (std::size_t start = 0; start < 5; ++start) {
    EXPECT_EQ(find_probe_start(probe_starting_at(start)), start);
  }
  std::vector<std::uint8_t> late(kProbeSize, 0x80);
  late[5] = 0x00;
  EXPECT_EQ(find_probe_start(late), std::nullopt) << "byte 5 is not a candidate";
}

TEST(ProbeVerdict, PassesAWellFormedStreamWhereverItStarts) {
  for (std::size_t start = 0; start < 5; ++start) {
    EXPECT_EQ(judge_probe(probe_starting_at(start)), ProbeVerdict::Passed) << "start " << start;
  }
}

TEST(ProbeVerdict, IgnoresTheBytesBeforeTheStart) {
  auto probe = probe_starting_at(3);
  probe[0] = 0x90;  // would not fit position 4
  probe[1] = 0xFF;
  EXPECT_EQ(judge_probe(probe), ProbeVerdict::Passed);
}

TEST(ProbeVerdict, FailsWhenNoneOfTheFirstFiveBytesCanStartAPacket) {
  auto probe = probe_starting_at(0);
  for (std::size_t i = 0; i < 5; ++i) probe[i] |= 0x80;
  EXPECT_EQ(judge_probe(probe), ProbeVerdict::NoStartByte);
}

// Every byte from the start to byte 19, the last partial packet included, is checked against
// its own position.
TEST(ProbeVerdict, FailsOnAMisfitAtAnyIndexAfterTheStart) {
  for (std::size_t start : {0u, 2u, 4u}) {
    for (std::size_t index = start + 1; index < kProbeSize; ++index) {
      auto probe = probe_starting_at(start);
      const int position = static_cast<int>((index - start) % kPacketSize);
      probe[index] = misfit_for(position);
      EXPECT_EQ(judge_probe(probe), ProbeVerdict::ByteOutOfPlace)
          << "start " << start << ", index " << index << ", position " << position;
    }
  }
}

TEST(ProbeVerdict, TakesTheWholeRangeAtPosition4) {
  auto probe = probe_starting_at(0);
  for (int value : {0x80, 0x8F}) {
    probe[4] = static_cast<std::uint8_t>(value);
    EXPECT_EQ(judge_probe(probe), ProbeVerdict::Passed) << value;
  }
  for (int value : {0x7F, 0x90, 0xFF}) {
    probe[4] = static_cast<std::uint8_t>(value);
    EXPECT_EQ(judge_probe(probe), ProbeVerdict::ByteOutOfPlace) << value;
  }
}

}  // namespace
}  // namespace plectrel
