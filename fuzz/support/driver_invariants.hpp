#pragma once
// What must hold after every packet, whatever bytes arrived: the recognizer's codes are chord
// codes and its counters stay within their ranges, the mouse buttons are up or down, the tilt
// history stays within the acceleration curve, and each mode leaves the other mode's state and
// output alone.
#include <cstdlib>

#include "fuzz/support/checking_input.hpp"
#include "recognizer/packet_handler.hpp"

namespace plectrel::fuzzing {

inline bool is_button_state(std::int16_t state) {
  return state == 0 || state == 1;
}

inline bool is_mouse_mode_packet(const Packet& packet) {
  return (packet[1] & 0x40) != 0;
}

inline void check_recognizer(const RecognizerState& r) {
  require(is_chord_code(r.current_code), "current code outside 0..8191");
  require(is_chord_code(r.previous_code), "previous code outside 0..8191");
  require(r.last_code == kNoChord || is_chord_code(r.last_code), "last code not -1 or a chord");
  require(r.hold_counter >= 0 && r.hold_counter <= 15, "hold counter outside 0..15");
  require(r.release_counter >= 0 && r.release_counter <= 20, "release counter outside 0..20");
}

inline void check_tilt(const TiltHistory& tilt) {
  require(tilt.index >= 0 && tilt.index < kTiltRingSize, "tilt ring index outside the ring");
  require(tilt.invert_y == 0 || tilt.invert_y == 1, "invert-Y flag not 0 or 1");
  require(std::abs(tilt.previous_ax) <= 90 && std::abs(tilt.previous_ay) <= 90,
          "accelerated tilt beyond the curve's 90");
}

inline void check_mouse(const MouseButtons& buttons) {
  require(is_button_state(buttons.left) && is_button_state(buttons.middle) &&
              is_button_state(buttons.right),
          "mouse button state not 0 or 1");
}

// `before` is the state as it was when the packet arrived.
inline void check_after_packet(const Packet& packet, const DriverState& before,
                               const DriverState& after, const PacketEvents& events) {
  const ChordCode code = (packet[0] & 0x7F) | ((packet[1] & 0x3F) << 7);
  require(after.recognizer.current_code == code, "current code is not the packet's chord code");
  require(after.recognizer.previous_code == before.recognizer.current_code,
          "previous code is not the code of the packet before");
  check_recognizer(after.recognizer);
  check_tilt(after.tilt);
  check_mouse(after.mouse);
  require(!events.button_before_move, "mouse button event before the move of its packet");
  if (is_mouse_mode_packet(packet)) {
    require(events.keys == 0 && events.chords == 0, "key output in a mouse-mode packet");
    require(after.recognizer.last_code == before.recognizer.last_code &&
                after.recognizer.repeat_armed == before.recognizer.repeat_armed &&
                after.recognizer.hold_counter == before.recognizer.hold_counter,
            "a mouse-mode packet changed the chord recognizer's last code, flag or hold");
    require(after.keys.num_latch == before.keys.num_latch, "a mouse-mode packet moved the latch");
  } else {
    // The first keyboard packet after mouse mode lets go of the buttons still down, and nothing
    // else of the mouse.
    require(events.moves == 0 && events.button_presses == 0, "mouse output in a keyboard packet");
    require(!events.release_of_button_up, "a keyboard packet released a button that was up");
    require(!after.mouse.left && !after.mouse.middle && !after.mouse.right,
            "a mouse button is down after a keyboard packet");
    require(after.tilt.invert_y == before.tilt.invert_y, "a keyboard packet toggled invert-Y");
    require(events.chords <= 1, "more than one chord emitted for one packet");
  }
}

}  // namespace plectrel::fuzzing
