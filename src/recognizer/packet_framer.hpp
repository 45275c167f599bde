#pragma once
// Assembles packets from the byte stream. Only byte 0 of a packet has bit 7 clear, so that bit
// alone frames the stream: a byte with bit 7 clear always starts a packet, and one with bit 7 set
// is the next byte of the packet being framed, or dropped while none is (that is how framing is
// regained after noise). A packet start that arrives at positions 1 to 4 means a byte of the
// packet before it was lost: that partial packet is dropped, counted, and never handled, for its
// bytes read as another packet would type a chord the hand never made.
//
// Two packet starts in a row never occur in the device's stream, so a run of kLinkBreakMarker
// bytes 0x00 can mark where a recording's link was broken (lost, or silent): the framer frames
// nothing of it and reports it, and the reader starts afresh there as the live run did.
#include <cstdint>
#include <optional>

#include "recognizer/packet.hpp"

namespace plectrel {

// The marker --record writes where the live run started afresh: eight bytes 0x00.
inline constexpr int kLinkBreakMarkerLength = 8;

class PacketFramer {
 public:
  // Feeds one byte; returns the packet it completes, if any.
  std::optional<Packet> push(std::uint8_t byte) {
    if ((byte & 0x80) == 0) {
      if (position_ != 0) {
        ++dropped_partial_packets_;
        zero_run_ = position_ == 1 && buffer_[0] == 0 ? zero_run_ + 1 : 1;
        if (byte == 0 && zero_run_ == kLinkBreakMarkerLength) return link_break();
      } else {
        zero_run_ = 1;
      }
      position_ = 0;
    } else if (position_ == 0) {
      return std::nullopt;
    }
    buffer_[static_cast<std::size_t>(position_++)] = byte;
    if (position_ < kPacketSize) return std::nullopt;
    position_ = 0;
    return buffer_;
  }

  // Whether `bytes`, kPacketSize of them, are a whole packet: a start and four bytes with bit 7
  // set. Framed at a packet boundary (position() 0), such bytes give exactly that packet, so a
  // block can take it at once rather than a byte at a time.
  static bool is_whole_packet(const std::uint8_t* bytes) {
    return (bytes[0] & 0x80) == 0 && (bytes[1] & bytes[2] & bytes[3] & bytes[4] & 0x80) != 0;
  }

  // The packet of `bytes` (is_whole_packet) at a packet boundary: the state is the one pushing
  // its bytes one at a time leaves.
  Packet take_whole_packet(const std::uint8_t* bytes) {
    for (std::size_t i = 0; i < kPacketSize; ++i) buffer_[i] = bytes[i];
    zero_run_ = 1;
    return buffer_;
  }

  // Forgets a partial packet (after the link was lost).
  void reset() {
    position_ = 0;
    zero_run_ = 0;
  }

  // Whether the last byte pushed completed a link-break marker; the report is then taken.
  bool take_link_break() {
    const bool seen = link_break_;
    link_break_ = false;
    return seen;
  }

  int position() const { return position_; }

  // Partial packets cut short by a packet start, since the framer was made.
  std::uint64_t dropped_partial_packets() const { return dropped_partial_packets_; }

 private:
  std::optional<Packet> link_break() {
    reset();
    link_break_ = true;
    return std::nullopt;
  }

  Packet buffer_{};
  int position_ = 0;
  // While buffer_[0] is 0x00 and the only byte framed: the bytes 0x00 in a row up to it.
  int zero_run_ = 0;
  bool link_break_ = false;
  std::uint64_t dropped_partial_packets_ = 0;
};

}  // namespace plectrel
