#pragma once
// Where the bytes of the device end up, whatever their source (serial port or replay file):
// framed into packets, each handed to the packet handler.
#include <array>
#include <cstdint>
#include <span>

#include "app/byte_recorder.hpp"
#include "app/driver_watcher.hpp"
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
    const std::uint8_t* next = bytes.data();
    const std::uint8_t* const end = next + bytes.size();
    while (next != end) {
      std::optional<Packet> packet;
      // Well-formed packets, nearly all of a recording, are taken whole; anything else (a packet
      // split by the block's end, a lost byte, a link-break marker) byte by byte.
      if (framer.position() == 0 && end - next >= kPacketSize &&
          PacketFramer::is_whole_packet(next)) {
        packet = framer.take_whole_packet(next);
        next += kPacketSize;
      } else {
        packet = framer.push(*next++);
        if (!packet) {
          forget_the_link_at_a_marker(framer);
          continue;
        }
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

  // `watcher` (may be null) learns from now on when a chord sets or clears the NUM latch.
  void set_watcher(DriverWatcher* watcher) {
    watcher_ = watcher;
    shown_num_latch_ = state_.keys.num_latch;
  }

  // Pause typing: everything held is let go of now, and from the next packet on nothing is
  // typed. The packets are still framed and their tilt kept, so the stream stays in step and
  // mouse mode starts from a current history when typing resumes.
  void pause_typing() {
    let_go_of_held();
    paused_code_ = state_.recognizer.current_code;
    typing_ = Typing::Paused;
  }

  // Typing again. The buttons down now were pressed while typing was paused: their chord is
  // not typed when they are let go of, nor does it repeat; the next chord is typed as usual.
  void resume_typing() {
    state_.recognizer = RecognizerState{};
    state_.recognizer.current_code = paused_code_;
    typing_ = Typing::On;
  }

  bool typing_paused() const { return typing_ == Typing::Paused; }

 private:
  // A packet the framer completed: the work between packets first (a reload may swap the
  // table), then the packet itself.
  void handle_framed(const Packet& packet) {
    if (between_packets_ != nullptr) between_packets_->before_packet(*this);
    if (typing_ == Typing::Paused) {
      const DecodedPacket decoded = decode_packet(packet, state_.tilt.invert_y);
      update_tilt_history(state_.tilt, decoded.tx, decoded.ty);
      paused_code_ = decoded.chord_code;
      return;
    }
    handle_packet(packet, state_, services_);
    if (watcher_ != nullptr && state_.keys.num_latch != shown_num_latch_) {
      shown_num_latch_ = state_.keys.num_latch;
      watcher_->num_latch_changed(shown_num_latch_);
    }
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
    paused_code_ = 0;
    framer_.reset();
  }

  DriverState& state_;
  OutputServices& services_;
  HeldInput& held_;
  PacketFramer framer_;
  ByteRecorder* recorder_ = nullptr;
  BetweenPackets* between_packets_ = nullptr;
  PacketOutputBatch* batch_ = nullptr;
  DriverWatcher* watcher_ = nullptr;
  bool shown_num_latch_ = false;
  enum class Typing { On, Paused };
  Typing typing_ = Typing::On;
  ChordCode paused_code_ = 0;  // the buttons down in the latest packet while paused
};

}  // namespace plectrel
