#pragma once
// Replay: the device's bytes read from a recorded stream instead of a serial port.
#include <istream>

#include "app/packet_pump.hpp"

namespace plectrel {

// Feeds every byte of `in` to the pump; a trailing partial packet is dropped.
void replay_stream(std::istream& in, PacketPump& pump);

}  // namespace plectrel
