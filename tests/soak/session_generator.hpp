#pragma once
// A random but plausible day at the chord keyboard, as the device's byte stream: chords built up
// a button at a time, held and released, taps followed by repeating holds, chords of every
// binding kind in the rich keymap and chords with no binding, NUM latch toggles, stretches of
// mouse mode with tilt, button chords, double clicks and the invert-Y gesture, and now and then
// a burst of line noise. Deterministic for a given seed.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "keymap/chord_table.hpp"
#include "recognizer/packet.hpp"

namespace plectrel::soak {

class SessionGenerator {
 public:
  SessionGenerator(const ChordTable& table, std::uint32_t seed) : random_(seed) {
    for (ChordCode code = 1; code <= kMaxChordCode; ++code) {
      if (table.lookup(code) != nullptr) bound_codes_.push_back(code);
    }
  }

  // Appends the bytes of the next gesture (a few to a few hundred packets) to `out`.
  void next_gesture(std::vector<std::uint8_t>& out) {
    out_ = &out;
    const int pick = uniform(0, 99);
    if (pick < 8) {
      mouse_stretch();
    } else if (pick < 9) {
      noise_burst();
    } else if (pick < 20) {
      tap_then_hold(any_code());
    } else {
      type_chord(pick < 75 ? bound_code() : any_code(), uniform(1, 12));
    }
    idle(uniform(0, 24), MouseMode::Off);
  }

 private:
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  ChordCode bound_code() {
    return bound_codes_[static_cast<std::size_t>(uniform(0, int(bound_codes_.size()) - 1))];
  }
  ChordCode any_code() { return uniform(1, kMaxChordCode); }

  void emit(ChordCode code, MouseMode mode) {
    tilt_x_ = std::clamp(tilt_x_ + uniform(-6, 6), -255, 256);
    tilt_y_ = std::clamp(tilt_y_ + uniform(-6, 6), -255, 256);
    const Packet packet = encode_packet(code, mode, tilt_x_, tilt_y_);
    out_->insert(out_->end(), packet.begin(), packet.end());
  }

  void idle(int packets, MouseMode mode) {
    for (int i = 0; i < packets; ++i) emit(0, mode);
  }

  // The chord's buttons go down one at a time, it is held, then its buttons come up.
  void type_chord(ChordCode chord, int hold, MouseMode mode = MouseMode::Off) {
    ChordCode code = 0;
    for (ChordCode bit : {0x3, 0xC, 0x30, 0xC0, 0x100, 0x200, 0x400, 0x800, 0x1000}) {
      if ((chord & bit) == 0) continue;
      code |= chord & bit;
      if (code != chord && uniform(0, 2) == 0) emit(code, mode);
    }
    for (int i = 0; i < hold; ++i) emit(chord, mode);
    while (code != 0 && uniform(0, 1) == 0) {
      code &= code - 1;  // one button after another comes up
      emit(code, mode);
    }
    emit(0, mode);
  }

  // A tap, a short pause within the repeat window and a long hold: the chord repeats.
  void tap_then_hold(ChordCode fallback) {
    const ChordCode chord = uniform(0, 3) == 0 ? fallback : bound_code();
    type_chord(chord, uniform(1, 4));
    idle(uniform(0, 20), MouseMode::Off);
    type_chord(chord, uniform(10, 60));
  }

  void mouse_stretch() {
    static constexpr ChordCode kMouseChords[] = {0x03, 0x01,  0x02, 0x0C, 0x13, 0x23,
                                                 0x33, 0x103, 0x0D, 0x54, 0xC0, 0x100};
    const int gestures = uniform(3, 30);
    for (int i = 0; i < gestures; ++i) {
      idle(uniform(0, 10), MouseMode::On);
      const ChordCode chord =
          kMouseChords[uniform(0, int(sizeof kMouseChords / sizeof kMouseChords[0]) - 1)];
      type_chord(chord, uniform(1, 15), MouseMode::On);
    }
  }

  void noise_burst() {
    const int bytes = uniform(1, 40);
    for (int i = 0; i < bytes; ++i) out_->push_back(static_cast<std::uint8_t>(uniform(0, 255)));
  }

  std::mt19937 random_;
  std::vector<ChordCode> bound_codes_;
  std::vector<std::uint8_t>* out_ = nullptr;
  std::int32_t tilt_x_ = 0;
  std::int32_t tilt_y_ = 0;
};

}  // namespace plectrel::soak
