#pragma once
// Assembles packets from the byte stream: at position 0 a byte with bit 7 set is dropped (that
// is how framing is regained); positions 1 to 4 take whatever byte arrives.
#include <cstdint>
#include <optional>

#include "recognizer/packet.hpp"

namespace plectrel {

class PacketFramer {
 public:
  // Feeds one byte; returns the packet it completes, if any.
  std::optional<Packet> push(std::uint8_t byte) {
    if (position_ == 0 && (byte & 0x80) != 0) return std::nullopt;
    buffer_[static_cast<std::size_t>(position_++)] = byte;
    if (position_ < kPacketSize) return std::nullopt;
    position_ = 0;
    return buffer_;
  }

  // Forgets a partial packet (after the link was lost).
  void reset() { position_ = 0; }

  int position() const { return position_; }

 private:
  Packet buffer_{};
  int position_ = 0;
};

}  // namespace plectrel
