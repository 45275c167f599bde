#pragma once
// Where the bytes of the device end up, whatever their source (serial port or replay file):
// framed into packets, each handed to the packet handler.
#include <array>
#include <cstdint>
#include <span>

#include "app/byte_recorder.hpp"
#include "output/held_input.hpp"
#include "output/packet_output_batch.hpp"
#include "recognizer/packet_framer.hpp"
#include "recognizer/packet_handler.hpp"

namespace plectrel {

class PacketPump;

// Work done between two packets, just before a packet is handled: the one place where the
// services, such as the chord table, may change while the driver runs.
class BetweenPackets {
 public:
  virtual ~BetweenPackets() = default;
  virtual void before_packet(PacketPump& pump) = 0;
};

class PacketPump {
 public:
  // `held` is the input services of `services`: what the output holds down is let go of through
  // it.
  PacketPump(DriverState& state, OutputServices& services, HeldInput& held)
      : state_(state), services_(services), held_(held) {}

  void push(std::uint8_t byte) {
    if (recorder_ != nullptr) recorder_->record(byte);
    auto packet = framer_.push(byte);
    if (!packet) {
      forget_the_link_at_a_marker(framer_);
      return;
    }
    if (batch_ != nullptr) batch_->packet_begins();
    handle_framed(*packet);
    if (batch_ != nullptr) batch_->packet_handled();
  }

  void push(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) push(byte);
  }

  // Bytes that arrived together (a block of a replay): the output of all their packets is
  // gathered and written once they have been handled, in large writes rather than one a packet.
  // `stop_requested` is asked after each packet; on true the bytes after it are dropped and
  // false is returned.
  template <typename StopRequested>
  bool push_block(std::span<const std::uint8_t> bytes, const StopRequested& stop_requested) {
    if (batch_ != nullptr) batch_->packet_begins();
    if (recorder_ != nullptr) recorder_->record(bytes);
    // Framed by a copy of the framer that nothing else can see, which the compiler keeps in
    // registers; the pump's own is brought up to date around the work of each packet.
    PacketFramer framer = framer_;
    bool stopped = false;
    for (std::uint8_t byte : bytes) {
      auto packet = framer.push(byte);
      if (!packet) {
        forget_the_link_at_a_marker(framer);
        continue;
      }
      framer_ = framer;
      handle_framed(*packet);
      framer = framer_;
      if (stop_requested()) {
        stopped = true;
        break;
      }
    }
    framer_ = framer;
    if (batch_ != nullptr) batch_->packet_handled();
    return !stopped;
  }

  // `hook` (may be null) runs before every packet from now on.
  void set_between_packets(BetweenPackets* hook) { between_packets_ = hook; }

  // `batch` (may be null) gathers the output of each packet from now on.
  void set_output_batch(PacketOutputBatch* batch) { batch_ = batch; }

  // After the link was lost or fell silent: the keys and buttons held are let go of, the
  // recognizer forgets the chord that was down (the device may come back with no button
  // pressed, and that chord must not be typed then), and a partial packet is dropped, so that
  // the next one is framed afresh. The NUM latch, the invert-Y flag and the tilt history stay, as
  // the user set them. A recording gets the link-break marker here, so that its replay starts
  // afresh at the same place.
  void start_afresh() {
    if (recorder_ != nullptr) recorder_->record(kLinkBreak);
    forget_the_link();
  }

  // Releases every key and mouse button the output holds down (before the keymap is swapped,
  // when the driver stops); mouse mode then knows its buttons are up.
  void let_go_of_held() {
    held_.release_all();
    state_.mouse = MouseButtons{};
  }

  OutputServices& services() { return services_; }

  // Bytes still needed to complete the packet being framed (at least one).
  std::size_t bytes_to_finish_packet() const {
    return static_cast<std::size_t>(kPacketSize - framer_.position());
  }

  // From now on every byte pushed is also recorded (--record).
  void record_to(ByteRecorder& recorder) { recorder_ = &recorder; }

 private:
  // A packet the framer completed: the work between packets first (a reload may swap the
  // table), then the packet itself.
  void handle_framed(const Packet& packet) {
    if (between_packets_ != nullptr) between_packets_->before_packet(*this);
    handle_packet(packet, state_, services_);
  }

  // A recording's link-break marker: the replay starts afresh where the live run did.
  void forget_the_link_at_a_marker(PacketFramer& framer) {
    if (framer.take_link_break()) forget_the_link();
  }

  static constexpr std::array<std::uint8_t, kLinkBreakMarkerLength> kLinkBreak{};

  // Also where a link-break marker is read: the framer has forgotten its partial packet then.
  void forget_the_link() {
    let_go_of_held();
    state_.recognizer = RecognizerState{};
    framer_.reset();
  }

  DriverState& state_;
  OutputServices& services_;
  HeldInput& held_;
  PacketFramer framer_;
  ByteRecorder* recorder_ = nullptr;
  BetweenPackets* between_packets_ = nullptr;
  PacketOutputBatch* batch_ = nullptr;
};

}  // namespace plectrel
