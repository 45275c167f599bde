/*
 * Judges a probe by running its bytes through a fresh framer and comparing the count of
 * well-formed packets with a minimum.
 */
#include "app/probe.hpp"

#include <algorithm>

#include "recognizer/packet_framer.hpp"

namespace plectrel {

int count_well_formed_packets(std::span<const std::uint8_t> probe) {
  PacketFramer framer;
  int well_formed = 0;
  for (const std::uint8_t byte : probe) {
    const auto packet = framer.push(byte);
    // A framed packet whose byte 4 lies outside 0x80 to 0x8F is not counted.
    if (packet && byte_fits_position((*packet)[4], 4)) ++well_formed;
  }
  return well_formed;
}

ProbeVerdict judge_probe(std::span<const std::uint8_t> probe) {
  return count_well_formed_packets(probe) >= kProbeWellFormedPackets ? ProbeVerdict::Passed
                                                                     : ProbeVerdict::TooFewPackets;
}

}  // namespace plectrel
