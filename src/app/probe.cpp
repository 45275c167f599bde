#include "app/probe.hpp"

#include <algorithm>

#include "recognizer/packet.hpp"

namespace plectrel {

std::optional<std::size_t> find_probe_start(std::span<const std::uint8_t> probe) {
  const std::size_t candidates = std::min<std::size_t>(probe.size(), kPacketSize);
  for (std::size_t index = 0; index < candidates; ++index) {
    if (byte_fits_position(probe[index], 0)) return index;
  }
  return std::nullopt;
}

ProbeVerdict judge_probe(std::span<const std::uint8_t> probe) {
  const auto start = find_probe_start(probe);
  if (!start) return ProbeVerdict::NoStartByte;
  for (std::size_t index = *start; index < probe.size(); ++index) {
    const int position = static_cast<int>((index - *start) % kPacketSize);
    if (!byte_fits_position(probe[index], position)) return ProbeVerdict::ByteOutOfPlace;
  }
  return ProbeVerdict::Passed;
}

}  // namespace plectrel
