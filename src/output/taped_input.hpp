#pragma once
// --tape: the paper tape beside another output. Every event goes on to the output's sink as it
// came (the keymaps are loaded against the output's own layout, so they type exactly as without
// the tape); the key and character events are also copied to the tape, which is told of each
// chord after the output's own observer.
#include "output/chord_tape.hpp"

namespace plectrel {

class TapedInput final : public InputSink, public ChordObserver {
 public:
  // `observer` is the output's own (the trace's), or null.
  TapedInput(InputSink& output, ChordObserver* observer, ChordTape& tape)
      : output_(output), observer_(observer), tape_(tape) {}

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override {
    output_.send_key(virtual_key, scan_code, direction);
    tape_.send_key(virtual_key, scan_code, direction);
  }
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override {
    output_.send_altgr(scan_code, direction);
    tape_.send_altgr(scan_code, direction);
  }
  void send_unicode(char32_t character, KeyDirection direction) override {
    output_.send_unicode(character, direction);
    tape_.send_unicode(character, direction);
  }
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override {
    output_.send_pointer_motion(dx, dy);
  }
  void send_mouse_button(MouseButton button, KeyDirection direction) override {
    output_.send_mouse_button(button, direction);
  }

  void chord_emitted(ChordCode code) override {
    if (observer_ != nullptr) observer_->chord_emitted(code);
    tape_.chord_emitted(code);
  }
  void chord_typed(const EmittedChord& emission) override {
    if (observer_ != nullptr) observer_->chord_typed(emission);
    tape_.chord_typed(emission);
  }

 private:
  InputSink& output_;
  ChordObserver* observer_;
  ChordTape& tape_;
};

}  // namespace plectrel
