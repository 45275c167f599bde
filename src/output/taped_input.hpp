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

  void keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) override {
    output_.keybd_event(virtual_key, scan_code, flags);
    tape_.keybd_event(virtual_key, scan_code, flags);
  }
  void send_unicode(char32_t character, std::uint32_t flags) override {
    output_.send_unicode(character, flags);
    tape_.send_unicode(character, flags);
  }
  void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) override {
    output_.mouse_event(flags, dx, dy);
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
