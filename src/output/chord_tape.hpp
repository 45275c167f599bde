#pragma once
// The paper tape: one line for every chord key output is handed, the chord in the keymap's
// notation and what it typed ("SHIFT 00L0  H", "0 L000  {ENTER}", "NUM 0000  [NUM latch]",
// "0 0RR0  (nothing)"). Nothing is synthesized; mouse events print nothing. It is the whole of
// --output chords, and with --tape it is written beside another output (TapedInput).
#include <ostream>
#include <string>
#include <string_view>

#include "layout/us_layout_services.hpp"
#include "output/chord_observer.hpp"
#include "output/key_output.hpp"
#include "output/packet_output_batch.hpp"
#include "output/typed_text.hpp"

namespace plectrel {

// What the tape says an emission typed, given the text its events typed.
std::string tape_text(const EmittedChord& emission, const std::string& typed);

// Where the tape's lines go: each whole, with its '\n', in one call, to be watched as the hand
// types.
class TapeLines {
 public:
  virtual ~TapeLines() = default;
  virtual void write_line(std::string_view line) = 0;
};

// Lines onto a stream, flushed at once; the lines of one packet (or of a replay's block of
// packets) are gathered and written together once it has been handled.
class StreamTapeLines final : public TapeLines, public PacketOutputBatch {
 public:
  explicit StreamTapeLines(std::ostream& out) : out_(out) {}
  void write_line(std::string_view line) override {
    out_ << line;
    if (!gathering_) out_.flush();
  }
  void packet_begins() override { gathering_ = true; }
  void packet_handled() override {
    gathering_ = false;
    out_.flush();
  }

 private:
  std::ostream& out_;
  bool gathering_ = false;
};

class ChordTape final : public UsLayoutQueries, public ChordObserver {
 public:
  explicit ChordTape(TapeLines& lines) : lines_(lines) {}

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override {
    typed_.send_key(virtual_key, scan_code, direction);
  }
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override {
    typed_.send_altgr(scan_code, direction);
  }
  void send_unicode(char32_t character, KeyDirection direction) override {
    typed_.send_unicode(character, direction);
  }
  void send_pointer_motion(std::int32_t, std::int32_t) override {}
  void send_mouse_button(MouseButton, KeyDirection) override {}
  void chord_emitted(ChordCode) override { typed_.take(); }
  void chord_typed(const EmittedChord& emission) override;

 private:
  TapeLines& lines_;
  TypedTextRecorder typed_;
};

}  // namespace plectrel
