#include "recognizer/packet_handler.hpp"

namespace plectrel {
namespace {

// The release counter stops one past the window: then no hold can start repeating, and a hold
// that has started is never stopped by it.
std::int32_t release_counter_limit(const RepeatTiming& timing) {
  return timing.window + 1;
}

// Key output reports the code it looked up (the NUM latch may have added its bit, which stays
// until the next emission) and whether the chord may repeat; the recognizer keeps both.
void emit_last_code(DriverState& state, const OutputServices& services) {
  RecognizerState& r = state.recognizer;
  const EmittedChord emitted = emit_chord(r.last_code, state.keys, services);
  r.last_code = emitted.code;
  if (emitted.repeat == Repeat::Forbidden) r.repeat_armed = false;
}

// The code shrank: the chord that was down just before is typed.
void release_step(DriverState& state, const OutputServices& services) {
  RecognizerState& r = state.recognizer;
  // A chord that was repeating is not re-armed.
  r.repeat_armed = r.hold_counter < state.settings.repeat.delay;
  r.release_counter = 0;
  r.hold_counter = 0;
  r.last_code = r.previous_code;
  r.pending = false;
  emit_last_code(state, services);
}

bool holds_repeatable_chord(const RecognizerState& r, const RepeatTiming& timing,
                            const ChordTable& table) {
  return r.repeat_armed && r.release_counter - r.hold_counter < release_counter_limit(timing) &&
         r.last_code == r.current_code && table.lookup(r.current_code) != nullptr;
}

// The hold has reached the delay: the first repeat now, then one every interval.
bool repeats_now(RecognizerState& r, const RepeatTiming& timing, std::int32_t held_before) {
  if (held_before < timing.delay) {
    r.since_repeat = 0;
    return true;
  }
  if (++r.since_repeat < timing.interval) return false;
  r.since_repeat = 0;
  return true;
}

// The code grew or stayed: count how long the chord just typed is held again.
void hold_step(DriverState& state, const OutputServices& services) {
  RecognizerState& r = state.recognizer;
  const RepeatTiming& timing = state.settings.repeat;
  const std::int32_t held_before = r.hold_counter;
  r.hold_counter = holds_repeatable_chord(r, timing, *services.table) ? r.hold_counter + 1 : 0;
  if (r.hold_counter > timing.delay) r.hold_counter = timing.delay;
  if (r.hold_counter == timing.delay && repeats_now(r, timing, held_before)) {
    r.last_code = r.current_code;
    emit_last_code(state, services);
  }
}

}  // namespace

void handle_packet(const Packet& packet, DriverState& state, const OutputServices& services) {
  RecognizerState& r = state.recognizer;
  const DecodedPacket decoded = decode_packet(packet, state.tilt.invert_y);

  r.previous_code = r.current_code;
  r.current_code = decoded.chord_code;
  if (r.previous_code < r.current_code) r.pending = true;
  if (r.release_counter < release_counter_limit(state.settings.repeat)) ++r.release_counter;

  const TiltUpdate tilt = update_tilt_history(state.tilt, decoded.tx, decoded.ty);

  if (decoded.mouse_mode) {
    const MouseModeOutcome outcome = mouse_mode_packet(
        r.current_code, r.previous_code, r.pending, tilt.n, state.mouse, state.tilt,
        {state.settings.pointer_speed_percent, state.pointer_carry}, *services.input);
    if (outcome != MouseModeOutcome::ChordGoesOn) r.pending = false;
    if (outcome == MouseModeOutcome::InvertY)
      state.tilt.invert_y = state.tilt.invert_y == 0 ? 1 : 0;
    return;
  }
  // Keyboard mode types nothing with the mouse buttons: those mouse mode left down go up before
  // the packet's chord is looked at, or a drag would run on through everything typed next.
  if (state.mouse.left != 0 || state.mouse.middle != 0 || state.mouse.right != 0) {
    release_all_buttons(state.mouse, *services.input);
  }
  if (!r.pending) return;
  if (r.current_code < r.previous_code) {
    release_step(state, services);
  } else {
    hold_step(state, services);
  }
}

}  // namespace plectrel
