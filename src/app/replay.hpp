#pragma once
// Replay: the device's bytes read from a recorded stream instead of a serial port, through the
// same packet loop as a live run.
#include <ostream>
#include <string>

#include "app/packet_pump.hpp"
#include "platform/process_events.hpp"
#include "platform/replay_source.hpp"

namespace plectrel {

// Feeds every byte of `source` to the pump until its end or a stop request; a trailing partial
// packet is dropped. Returns the exit status: 0, or 1 after telling `err` that a read of `name`
// failed.
int replay(ReplaySource& source, const std::string& name, PacketPump& pump,
           const ProcessEvents& events, std::ostream& err);

}  // namespace plectrel
