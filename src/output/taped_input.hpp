#pragma once
// --tape: the paper tape beside another output. Every call goes on to the output as it came
// (the layout's answers included, so keymaps load and type exactly as without the tape); the key
// and character events are also copied to the tape, which is told of each chord after the
// output's own observer.
#include "output/chord_tape.hpp"

namespace plectrel {

class TapedInput final : public InputServices, public ChordObserver {
 public:
  // `observer` is the output's own (the trace's), or null.
  TapedInput(InputServices& output, ChordObserver* observer, ChordTape& tape)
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
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) override {
    return output_.MapVirtualKeyA(code, map_type);
  }
  std::int16_t VkKeyScanA(char character) override { return output_.VkKeyScanA(character); }
  std::int16_t VkKeyScanW(char16_t character) override { return output_.VkKeyScanW(character); }
  std::u16string MultiByteToWideChar(std::string_view bytes) override {
    return output_.MultiByteToWideChar(bytes);
  }
  CharacterTyping type_text_unit(const TextUnit& unit) override {
    return output_.type_text_unit(unit);
  }
  std::int16_t GetKeyState(std::int32_t virtual_key) override {
    return output_.GetKeyState(virtual_key);
  }
  bool can_send_key(std::uint8_t virtual_key) override { return output_.can_send_key(virtual_key); }
  std::string layout_description() const override { return output_.layout_description(); }

  void chord_emitted(ChordCode code) override {
    if (observer_ != nullptr) observer_->chord_emitted(code);
    tape_.chord_emitted(code);
  }
  void chord_typed(const EmittedChord& emission) override {
    if (observer_ != nullptr) observer_->chord_typed(emission);
    tape_.chord_typed(emission);
  }

 private:
  InputServices& output_;
  ChordObserver* observer_;
  ChordTape& tape_;
};

}  // namespace plectrel
