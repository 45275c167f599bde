// Replay from a live stream (a pipe on standard input): every packet is handled as soon as its
// bytes have arrived, before the stream asks its source for more.
#include <gtest/gtest.h>

#include <streambuf>
#include <string>
#include <vector>

#include "app/packet_pump.hpp"
#include "app/replay.hpp"
#include "support/recording_input.hpp"

namespace plectrel {
namespace {

// Delivers its pieces one read at a time, like a pipe that has only that much in it, and notes
// how many events the driver had sent each time it is asked for more.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(std::vector<std::string> pieces, const testing::RecordingInput& input)
      : pieces_(std::move(pieces)), input_(input) {}
  std::vector<std::size_t> events_when_asked;

 protected:
  int_type underflow() override {
    events_when_asked.push_back(input_.events.size());
    if (next_ == pieces_.size()) return traits_type::eof();
    std::string& piece = pieces_[next_++];
    setg(piece.data(), piece.data(), piece.data() + piece.size());
    return traits_type::to_int_type(piece[0]);
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  const testing::RecordingInput& input_;
};

std::string packet_bytes(ChordCode code) {
  const Packet packet = encode_packet(code, MouseMode::Off, 0, 0);
  return std::string(packet.begin(), packet.end());
}

TEST(ReplayLive, EachPacketIsHandledBeforeMoreInputIsAwaited) {
  testing::RecordingInput input;
  ChordTable table;
  table.store(0x04, Binding{{key_press(0x41, 0x1e), key_release(0x41, 0x1e)}});
  HeldInput held(input);
  OutputServices services{&table, ModifierScanCodes{}, &held, nullptr};
  DriverState state;
  PacketPump pump(state, services, held);
  // A chord pressed and released, then the same again, half a packet at a time at the end.
  const std::string tap = packet_bytes(0x04) + packet_bytes(0);
  PieceBuffer source({tap, tap.substr(0, 7), tap.substr(7)}, input);
  std::istream in(&source);
  replay_stream(in, pump);
  // Asked for the 2nd piece after the first tap was typed (2 events), for the 3rd with no new
  // packet complete, and at the end after the second tap.
  EXPECT_EQ(source.events_when_asked, (std::vector<std::size_t>{0, 2, 2, 4}));
}

}  // namespace
}  // namespace plectrel
