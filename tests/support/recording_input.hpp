#pragma once
// A fake of the input services for unit tests: the US layout, a settable NumLock state, and every
// synthesized event recorded as the same text line the trace output prints.
#include <cstdio>
#include <string>
#include <vector>

#include "layout/us_layout.hpp"
#include "layout/windows_text_typing.hpp"
#include "output/chord_observer.hpp"
#include "output/event_text.hpp"
#include "platform/input_services.hpp"

namespace plectrel::testing {

class RecordingInput final : public InputServices, public ChordObserver {
 public:
  std::vector<std::string> events;  // "key down 0x41 0x1e", "mouse move 3 -1", "chord 0x0004"
  std::vector<std::string> calls;   // every call, layout queries included, in order
  std::int16_t numlock_state = 0;

  void send_key(std::uint8_t vk, std::uint8_t scan, KeyDirection direction) override {
    record(key_event_text(vk, scan, keybd_event_flags(direction)));
  }
  void send_altgr(std::uint8_t scan, KeyDirection direction) override {
    send_key(static_cast<std::uint8_t>(win32::VK_RMENU), scan, direction);
  }
  void send_unicode(char32_t character, KeyDirection direction) override {
    record(unicode_event_text(character, keybd_event_flags(direction)));
  }
  std::int16_t VkKeyScanW(char16_t c) override {
    calls.push_back(format("VkKeyScanW 0x%04x", static_cast<unsigned>(c)));
    return c < 0x80 ? us_vk_key_scan(static_cast<char>(c)) : std::int16_t{-1};
  }
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override {
    record(mouse_event_text(win32::MOUSEEVENTF_MOVE, dx, dy));
  }
  void send_mouse_button(MouseButton button, KeyDirection direction) override {
    record(mouse_event_text(mouse_button_flags(button, direction), 0, 0));
  }
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) override {
    calls.push_back(format("MapVirtualKeyA 0x%02x %u", code, map_type));
    return us_scan_code(code);
  }
  std::int16_t VkKeyScanA(char c) override {
    calls.push_back(format("VkKeyScanA 0x%02x", static_cast<unsigned char>(c)));
    return us_vk_key_scan(c);
  }
  CharacterTyping type_text_unit(const TextUnit& unit) override {
    return windows_text_unit_typing(unit, *this);
  }
  std::int16_t GetKeyState(std::int32_t vk) override {
    calls.push_back(format("GetKeyState 0x%02x", vk));
    return numlock_state;
  }
  void chord_emitted(ChordCode code) override { record(format("chord 0x%04x", code)); }

 private:
  template <class... Args>
  static std::string format(const char* f, Args... args) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, f, args...);
    return buffer;
  }
  void record(std::string line) {
    calls.push_back(line);
    events.push_back(std::move(line));
  }
};

}  // namespace plectrel::testing
