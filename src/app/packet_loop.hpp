#pragma once
// The packet loop: the device's bytes, one at a time, into the pump, whether they come from a
// serial port or a replay, until the source has no more or the program is asked to stop.
#include "app/packet_pump.hpp"
#include "platform/byte_source.hpp"
#include "platform/process_events.hpp"

namespace plectrel {

enum class LoopEnd {
  Stopped,  // a stop was requested
  Lost,     // the source has no more bytes (device gone, replay at its end or failed)
  Silent,   // a serial port sent nothing for its silence time-out; it is still open
};

LoopEnd pump_bytes(ByteSource& source, PacketPump& pump, const ProcessEvents& events);

}  // namespace plectrel
