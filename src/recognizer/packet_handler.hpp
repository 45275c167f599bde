#pragma once
// The packet handler: for every packet, decode it, update the tilt history, and either run mouse
// mode or decide whether a chord has been typed (on release) or repeats (tap, then hold).
#include "output/key_output.hpp"
#include "output/mouse_mode.hpp"
#include "recognizer/packet.hpp"
#include "recognizer/recognizer_state.hpp"
#include "recognizer/tilt_history.hpp"

namespace plectrel {

// All of the driver's per-packet state, owned by main and passed explicitly.
struct DriverState {
  RecognizerState recognizer;
  TiltHistory tilt;
  KeyOutputState keys;
  MouseButtons mouse;
};

void handle_packet(const Packet& packet, DriverState& state, const OutputServices& services);

}  // namespace plectrel
