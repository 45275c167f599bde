#pragma once
// Assembles packets from the byte stream. Only byte 0 of a packet has bit 7 clear, so that bit
// alone frames the stream: a byte with bit 7 clear always starts a packet, and one with bit 7 set
// is the next byte of the packet being framed, or dropped while none is (that is how framing is
// regained after noise). A packet start that arrives at positions 1 to 4 means a byte of the
// packet before it was lost: that partial packet is dropped, counted, and never handled, for its
// bytes read as another packet would type a chord the hand never made.
#include <cstdint>
#include <optional>

#include "recognizer/packet.hpp"

namespace plectrel {

class PacketFramer {
 public:
  // Feeds one byte; returns the packet it completes, if any.
  std::optional<Packet> push(std::uint8_t byte) {
    if ((byte & 0x80) == 0) {
      if (position_ != 0) ++dropped_partial_packets_;
      position_ = 0;
    } else if (position_ == 0) {
      return std::nullopt;
    }
    buffer_[static_cast<std::size_t>(position_++)] = byte;
    if (position_ < kPacketSize) return std::nullopt;
    position_ = 0;
    return buffer_;
  }

  // Forgets a partial packet (after the link was lost).
  void reset() { position_ = 0; }

  int position() const { return position_; }

  // Partial packets cut short by a packet start, since the framer was made.
  std::uint64_t dropped_partial_packets() const { return dropped_partial_packets_; }

 private:
  Packet buffer_{};
  int position_ = 0;
  std::uint64_t dropped_partial_packets_ = 0;
};

}  // namespace plectrel
