#pragma once
// Mouse mode: tilt becomes pointer motion, finger chords become mouse-button presses, releases
// and double clicks.
#include <cstdint>

#include "keymap/chord_code.hpp"
#include "output/tilt_history.hpp"
#include "platform/input_sink.hpp"

namespace plectrel {

// 0 up, 1 down as far as the driver knows.
struct MouseButtons {
  std::int16_t left = 0;
  std::int16_t middle = 0;
  std::int16_t right = 0;
};

// What the scaling of the motion (--pointer-speed) left over, in hundredths of a unit, carried
// to the next packet so that a slow pointer still moves on a small tilt.
struct PointerCarry {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The motion of every packet is the window sum scaled by percent / 100; 100 sends it as it is.
struct PointerSpeed {
  std::int32_t percent = 100;
  PointerCarry& carry;
};

// What a mouse-mode packet asks of the recognizer's state.
enum class MouseModeOutcome : std::uint8_t {
  ChordGoesOn,  // nothing: the pending flag stays as it is
  ChordUsedUp,  // all fingers are off: clear the pending flag
  InvertY,      // the invert-Y gesture: clear the pending flag, and reverse the vertical axis
                // from the next packet on
};

// Handles one mouse-mode packet, after the tilt history has been updated for it; n is the window
// size from that update, `pending` the recognizer's pending flag.
MouseModeOutcome mouse_mode_packet(ChordCode current_code, ChordCode previous_code, bool pending,
                                   std::int32_t n, MouseButtons& buttons, const TiltHistory& tilt,
                                   PointerSpeed speed, InputSink& input);

// Sends the release of every button held, left, middle, right, and notes them up.
void release_all_buttons(MouseButtons& buttons, InputSink& input);

}  // namespace plectrel
