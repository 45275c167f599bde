#include "app/packet_loop.hpp"

namespace plectrel {

LoopEnd pump_bytes(ByteSource& source, PacketPump& pump, const ProcessEvents& events) {
  for (;;) {
    // Asked before every byte: a stop may have been taken by any wait, also one of the output.
    if (events.stop_requested()) return LoopEnd::Stopped;
    std::uint8_t byte = 0;
    // Nothing can happen before the packet is complete, so the source need not wake us earlier.
    source.expect_bytes(pump.bytes_to_finish_packet());
    switch (source.read_byte(byte)) {
      case ReadOutcome::Byte:
        pump.push(byte);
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
