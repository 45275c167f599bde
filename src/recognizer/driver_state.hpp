#pragma once
// All of the driver's per-packet state in one plain struct. The caller (the run loop, a replay, a
// test) owns it and hands it to handle_packet; the packet handler gives each output only its own
// part and keeps the recognizer's fields itself.
#include "output/key_output.hpp"
#include "output/mouse_mode.hpp"
#include "output/tilt_history.hpp"
#include "recognizer/driver_settings.hpp"
#include "recognizer/recognizer_state.hpp"

namespace plectrel {

struct DriverState {
  DriverSettings settings;  // set before the first packet, then only read
  RecognizerState recognizer;
  TiltHistory tilt;
  KeyOutputState keys;
  MouseButtons mouse;
  PointerCarry pointer_carry;
};

}  // namespace plectrel
