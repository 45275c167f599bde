#pragma once
// The packet handler: for every packet, decode it, update the tilt history, and either run mouse
// mode or decide whether a chord has been typed (on release) or repeats (tap, then hold).
#include "output/key_output.hpp"
#include "recognizer/driver_state.hpp"
#include "recognizer/packet.hpp"

namespace plectrel {

void handle_packet(const Packet& packet, DriverState& state, const OutputServices& services);

}  // namespace plectrel
