#pragma once
// Mouse mode: tilt becomes pointer motion, finger chords become mouse-button presses, releases
// and double clicks.
#include <cstdint>

#include "keymap/chord_code.hpp"
#include "platform/input_services.hpp"
#include "recognizer/tilt_history.hpp"

namespace plectrel {

// 0 up, 1 down as far as the driver knows.
struct MouseButtons {
  std::int16_t left = 0;
  std::int16_t middle = 0;
  std::int16_t right = 0;
};

// Handles one mouse-mode packet, after the tilt history has been updated for it; n is the window
// size from that update. May clear `pending` and toggle tilt.invert_y.
void mouse_mode_packet(ChordCode current_code, ChordCode previous_code, bool& pending,
                       std::int32_t n, MouseButtons& buttons, TiltHistory& tilt,
                       InputServices& input);

}  // namespace plectrel
