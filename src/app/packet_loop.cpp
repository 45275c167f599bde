#include "app/packet_loop.hpp"

#include <array>

namespace plectrel {

namespace {

// A replay's block: large enough that a recording of a day costs a few hundred reads.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

LoopEnd pump_bytes(ByteSource& source, PacketPump& pump, const ProcessEvents& events) {
  std::array<std::uint8_t, kBlockBytes> block;
  const auto stop_requested = [&events] { return events.stop_requested(); };
  for (;;) {
    // Asked before every read: a stop may have been taken by any wait, also one of the output.
    if (events.stop_requested()) return LoopEnd::Stopped;
    // Nothing can happen before the packet is complete, so the source need not wake us earlier.
    source.expect_bytes(pump.bytes_to_finish_packet());
    std::size_t count = 0;
    switch (source.read_bytes(block, count)) {
      case ReadOutcome::Byte:
        // A byte at a time (a serial port) goes out as each packet is handled; a block of
        // many, once all of its packets are.
        if (count == 1) {
          pump.push(block[0]);
        } else if (!pump.push_block(std::span(block.data(), count), stop_requested)) {
          return LoopEnd::Stopped;
        }
        break;
      case ReadOutcome::NoData:
        break;
      case ReadOutcome::Lost:
        return LoopEnd::Lost;
      case ReadOutcome::Silent:
        return LoopEnd::Silent;
    }
  }
}

}  // namespace plectrel
