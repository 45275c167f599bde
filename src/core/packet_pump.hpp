#pragma once
// Where the bytes of the device end up, whatever their source (serial port or replay file):
// framed into packets, each handed to the packet handler.
#include <cstdint>
#include <span>

#include "core/byte_recorder.hpp"
#include "recognizer/packet_framer.hpp"
#include "recognizer/packet_handler.hpp"

namespace plectrel {

class PacketPump {
 public:
  PacketPump(DriverState& state, OutputServices& services) : state_(state), services_(services) {}

  void push(std::uint8_t byte) {
    if (recorder_ != nullptr) recorder_->record(byte);
    if (auto packet = framer_.push(byte)) handle_packet(*packet, state_, services_);
  }

  void push(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) push(byte);
  }

  // Drops a partial packet, so that the next packet is framed afresh (after the link was lost).
  void reset_framing() { framer_.reset(); }

  // From now on every byte pushed is also recorded (--record).
  void record_to(ByteRecorder& recorder) { recorder_ = &recorder; }

  DriverState& state() { return state_; }
  OutputServices& services() { return services_; }

 private:
  DriverState& state_;
  OutputServices& services_;
  PacketFramer framer_;
  ByteRecorder* recorder_ = nullptr;
};

}  // namespace plectrel
