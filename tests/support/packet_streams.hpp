#pragma once
// Deterministic packet streams as a user produces them (typing with repeats, pointing in mouse
// mode, and both mixed), a keymap-sized chord table, and an input service that drops everything.
// Shared by the allocation test and the benchmarks, so both measure the same work.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "keymap/chord_table.hpp"
#include "platform/input_sink.hpp"
#include "recognizer/packet.hpp"

namespace plectrel::streams {

// Output that goes nowhere: what the packet path costs without the system's input services.
class NullInput final : public InputSink {
 public:
  void send_key(std::uint8_t, std::uint8_t, KeyDirection) override {}
  void send_altgr(std::uint8_t, KeyDirection) override {}
  void send_unicode(char32_t, KeyDirection) override {}
  void send_pointer_motion(std::int32_t, std::int32_t) override {}
  void send_mouse_button(MouseButton, KeyDirection) override {}
};

inline constexpr ChordCode kNumLockChord = 0xFF;
inline constexpr ChordCode kCapsLockChord = 0xFE;

// Every finger chord typed as one letter, their NUM variants as digits, a few chords with held
// modifiers, and the lock keys; SHIFT chords are left to the fallback.
inline ChordTable keymap_sized_table() {
  ChordTable table;
  for (ChordCode fingers = 1; fingers <= 0xFF; ++fingers) {
    const std::int32_t letter = 0x41 + fingers % 26;
    const std::int32_t digit = 0x30 + fingers % 10;
    table.store(fingers, Binding{{key_press(letter, 0x10 + fingers % 40),
                                  key_release(letter, 0x10 + fingers % 40)}});
    table.store(fingers | 0x200, Binding{{key_press(digit, 0x02), key_release(digit, 0x02)}});
    if (fingers % 16 == 0) {
      table.store(fingers | 0x800, Binding{{key_press(0x11, 0x1d), key_press(letter, 0x1e),
                                            key_release(letter, 0x1e), key_release(0x11, 0x1d)}});
    }
  }
  table.store(kNumLockChord, Binding{{key_press(0x90, 0x45), key_release(0x90, 0x45)}});
  table.store(kCapsLockChord, Binding{{key_press(0x14, 0x3a), key_release(0x14, 0x3a)}});
  return table;
}

class StreamWriter {
 public:
  explicit StreamWriter(std::uint32_t seed) : state_(seed) {}

  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

  // `packets` packets with one code, the tilt wandering a little around (tx, ty).
  void put(ChordCode code, int packets, MouseMode mode, std::int32_t tx = 0, std::int32_t ty = 0) {
    for (int i = 0; i < packets; ++i) {
      out_.push_back(encode_packet(code, mode, std::clamp(tx + below(5) - 2, -255, 256),
                                   std::clamp(ty + below(5) - 2, -255, 256)));
    }
  }

  // A chord as fingers really make it: buttons arrive and leave over a packet or two.
  void type_chord(ChordCode chord, int held) {
    const ChordCode first_down = chord & 0x0F;
    if (first_down != 0 && first_down != chord && below(2) == 0) put(first_down, 1, MouseMode::Off);
    put(chord, held, MouseMode::Off);
    const ChordCode last_up = chord & 0xF0;
    if (last_up != 0 && last_up != chord && below(2) == 0) put(last_up, 1, MouseMode::Off);
    put(0, 1 + below(4), MouseMode::Off);
  }

  // Tap, then press again at once and hold until it repeats for a while.
  void repeat_chord(ChordCode chord) {
    put(chord, 1, MouseMode::Off);
    put(0, 2, MouseMode::Off);
    put(chord, 15 + below(15), MouseMode::Off);
    put(0, 2, MouseMode::Off);
  }

  void typing(std::size_t packets) {
    const std::size_t end = out_.size() + packets;
    for (int n = 0; out_.size() < end; ++n) {
      ChordCode chord = 1 + below(0xFF);
      if (below(8) == 0) chord |= 0x100;  // typed through the Shift fallback
      if (n % 12 == 11) {
        repeat_chord(chord & 0xFF);
      } else {
        type_chord(chord, 2 + below(4));
      }
    }
    out_.resize(end);
  }

  void pointing(std::size_t packets) {
    const std::size_t end = out_.size() + packets;
    const MouseMode mouse = MouseMode::On;
    while (out_.size() < end) {
      const std::int32_t tx = below(161) - 80;
      const std::int32_t ty = below(161) - 80;
      put(0, 5 + below(20), mouse, tx, ty);
      switch (below(6)) {
        case 0:  // left click
          put(0x03, 2 + below(5), mouse, tx, ty);
          break;
        case 1:  // double click
          put(0x0C, 2, mouse, tx, ty);
          break;
        case 2:  // right, then middle
          put(0x01, 2, mouse, tx, ty);
          put(0x02, 2, mouse, tx, ty);
          break;
        case 3:  // slow drag
          put(0x20 | 0x03, 10, mouse, tx, ty);
          break;
        case 4:  // faster pointer
          put(0x30, 8, mouse, tx, ty);
          break;
        default:  // invert Y
          put(0x54, 2, mouse, tx, ty);
          put(0x50, 1, mouse, tx, ty);
          break;
      }
      put(0, 1, mouse, tx, ty);
    }
    out_.resize(end);
  }

  std::size_t size() const { return out_.size(); }
  std::vector<Packet> take() { return std::move(out_); }

 private:
  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

  std::uint32_t state_;
  std::vector<Packet> out_;
};

inline std::vector<Packet> typing_stream(std::size_t packets) {
  StreamWriter writer(1);
  writer.typing(packets);
  return writer.take();
}

inline std::vector<Packet> mouse_stream(std::size_t packets) {
  StreamWriter writer(2);
  writer.pointing(packets);
  return writer.take();
}

// Typing and pointing in turns, the lock keys now and then.
inline std::vector<Packet> mixed_stream(std::size_t packets) {
  StreamWriter writer(3);
  for (int turn = 0; writer.size() < packets; ++turn) {
    writer.typing(300);
    if (turn % 3 == 0) writer.type_chord(kNumLockChord, 2);
    if (turn % 5 == 0) writer.repeat_chord(kCapsLockChord);
    writer.pointing(150);
  }
  std::vector<Packet> stream = writer.take();
  stream.resize(packets);
  return stream;
}

}  // namespace plectrel::streams
