#pragma once
// Where the bytes of the device end up, whatever their source (serial port or replay file):
// framed into packets, each handed to the packet handler.
#include <cstdint>
#include <span>

#include "app/byte_recorder.hpp"
#include "recognizer/packet_framer.hpp"
#include "recognizer/packet_handler.hpp"

namespace plectrel {

// Work done between two packets, just before a packet is handled: the one place where the
// services, such as the chord table, may change while the driver runs.
class BetweenPackets {
 public:
  virtual ~BetweenPackets() = default;
  virtual void before_packet(OutputServices& services) = 0;
};

class PacketPump {
 public:
  PacketPump(DriverState& state, OutputServices& services) : state_(state), services_(services) {}

  void push(std::uint8_t byte) {
    if (recorder_ != nullptr) recorder_->record(byte);
    auto packet = framer_.push(byte);
    if (!packet) return;
    if (between_packets_ != nullptr) between_packets_->before_packet(services_);
    handle_packet(*packet, state_, services_);
  }

  void push(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) push(byte);
  }

  // `hook` (may be null) runs before every packet from now on.
  void set_between_packets(BetweenPackets* hook) { between_packets_ = hook; }

  // Drops a partial packet, so that the next packet is framed afresh (after the link was lost).
  void reset_framing() { framer_.reset(); }

  // Bytes still needed to complete the packet being framed (at least one).
  std::size_t bytes_to_finish_packet() const {
    return static_cast<std::size_t>(kPacketSize - framer_.position());
  }

  // From now on every byte pushed is also recorded (--record).
  void record_to(ByteRecorder& recorder) { recorder_ = &recorder; }

 private:
  DriverState& state_;
  OutputServices& services_;
  PacketFramer framer_;
  ByteRecorder* recorder_ = nullptr;
  BetweenPackets* between_packets_ = nullptr;
};

}  // namespace plectrel
