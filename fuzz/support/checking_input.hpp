#pragma once
// Input services for the fuzz targets and the soak: the US layout, NumLock off, and a hard stop
// (abort, which the fuzzer and the sanitizers report with a stack trace) on any call the driver
// must never make: a key event that is neither a press nor a release, a key event the keymap
// cannot produce, a button that is none of the three, a move larger than the tilt history can
// yield, or a chord code outside 0..8191. It
// allocates nothing per call, so a soak can watch the resident memory.
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "keymap/chord_code.hpp"
#include "keymap/chord_table.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "layout/us_layout.hpp"
#include "layout/windows_text_typing.hpp"
#include "output/chord_observer.hpp"
#include "platform/input_services.hpp"

namespace plectrel::fuzzing {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

// The largest pointer step one packet can produce: the window sum is ax now minus ax n packets
// ago (each at most 90 in magnitude), scaled by 7 / (n * divisor) with n >= 5 and divisor >= 2.
inline constexpr std::int32_t kMaxPointerStep = 180 * 7 / (5 * 2);

// What one packet made the driver do.
struct PacketEvents {
  int keys = 0;
  int moves = 0;
  int buttons = 0;
  int button_presses = 0;
  // A release of a button that was not down.
  bool release_of_button_up = false;
  int chords = 0;
  bool button_before_move = false;
};

// Totals over a run.
struct EventTotals {
  long long keys = 0;
  long long moves = 0;
  long long buttons = 0;
  long long chords = 0;
};

class CheckingInput final : public InputServices, public ChordObserver {
 public:
  // From now on only key events that a binding of `table` or a modifier wrap can produce are
  // allowed.
  void allow_only_keys_of(const ChordTable& table, const ModifierScanCodes& modifiers) {
    restrict_keys_ = true;
    for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
      if (const Binding* binding = table.lookup(code)) {
        for (const KeyEvent& event : binding->events) {
          if (event.is_unicode()) {
            allowed_characters_.insert(event.character);
            continue;
          }
          allow_key(static_cast<std::uint8_t>(event.virtual_key),
                    static_cast<std::uint8_t>(event.scan_code), event.direction);
        }
      }
    }
    for (auto [vk, scan] : {std::pair{win32::VK_SHIFT, modifiers.shift},
                            std::pair{win32::VK_CONTROL, modifiers.control},
                            std::pair{win32::VK_MENU, modifiers.alt}}) {
      allow_key(static_cast<std::uint8_t>(vk), scan, KeyDirection::Press);
      allow_key(static_cast<std::uint8_t>(vk), scan, KeyDirection::Release);
    }
  }

  void begin_packet() { packet_ = {}; }
  const PacketEvents& packet_events() const { return packet_; }
  const EventTotals& totals() const { return totals_; }
  // Every chord code handed to key output so far.
  const std::bitset<kChordCodeCount>& emitted_chords() const { return emitted_chords_; }

  // Whether the system, going by the events it got, holds the key or button (0 left, 1 right,
  // 2 middle) down.
  bool key_down(std::uint8_t vk) const { return keys_down_.test(vk); }
  bool button_down(std::size_t button) const { return buttons_down_.test(button); }
  bool anything_down() const { return keys_down_.any() || buttons_down_.any(); }
  std::size_t down_count() const { return keys_down_.count() + buttons_down_.count(); }

  // While the driver stops, it may release only what is down: a release of anything else is a
  // release sent twice.
  void set_stopping(bool stopping) { stopping_ = stopping; }

  void send_key(std::uint8_t vk, std::uint8_t scan, KeyDirection direction) override {
    require(is_direction(direction), "a key event neither a press nor a release");
    const bool press = direction == KeyDirection::Press;
    require(!stopping_ || (!press && keys_down_.test(vk)),
            "the stop sent a key event other than the release of a key that is down");
    keys_down_.set(vk, press);
    require(stopping_ || !restrict_keys_ || allowed_keys_.test(key_index(vk, scan, direction)),
            "a key event no binding or modifier produces");
    ++packet_.keys;
    ++totals_.keys;
  }

  // Windows' AltGr key, right Alt: allowed where a binding has it.
  void send_altgr(std::uint8_t scan, KeyDirection direction) override {
    send_key(static_cast<std::uint8_t>(win32::VK_RMENU), scan, direction);
  }

  void send_unicode(char32_t character, KeyDirection direction) override {
    require(is_direction(direction), "a Unicode event neither a press nor a release");
    require(!restrict_keys_ || allowed_characters_.contains(character),
            "a Unicode event of a character no binding types");
    ++packet_.keys;
    ++totals_.keys;
  }

  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override {
    require(!stopping_, "the stop moved the pointer");
    require(dx >= -kMaxPointerStep && dx <= kMaxPointerStep, "pointer step dx out of range");
    require(dy >= -kMaxPointerStep && dy <= kMaxPointerStep, "pointer step dy out of range");
    require(packet_.moves == 0, "more than one move in one packet");
    if (packet_.buttons > 0) packet_.button_before_move = true;
    ++packet_.moves;
    ++totals_.moves;
  }

  void send_mouse_button(MouseButton button, KeyDirection direction) override {
    require(is_direction(direction), "a button event neither a press nor a release");
    const auto index = static_cast<std::size_t>(button);
    require(index < buttons_down_.size(), "a button event of no left, right or middle button");
    const bool down = direction == KeyDirection::Press;
    require(!stopping_ || (!down && buttons_down_.test(index)),
            "the stop sent a button event other than the release of a button that is down");
    if (!down && !buttons_down_.test(index)) packet_.release_of_button_up = true;
    if (down) ++packet_.button_presses;
    buttons_down_.set(index, down);
    ++packet_.buttons;
    ++totals_.buttons;
  }

  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) override {
    require(map_type == win32::MAPVK_VK_TO_VSC, "MapVirtualKeyA with a map type other than 0");
    return us_scan_code(code);
  }

  std::int16_t VkKeyScanA(char character) override { return us_vk_key_scan(character); }

  CharacterTyping type_text_unit(const TextUnit& unit) override {
    return windows_text_unit_typing(unit, *this);
  }
  std::int16_t GetKeyState(std::int32_t vk) override {
    require(vk == win32::VK_NUMLOCK, "GetKeyState of a key other than NumLock");
    return 0;
  }

  void chord_emitted(ChordCode code) override {
    require(is_chord_code(code), "chord handed to key output outside 0..8191");
    ++packet_.chords;
    ++totals_.chords;
    emitted_chords_.set(static_cast<std::size_t>(code));
  }

 private:
  static constexpr std::size_t key_index(std::uint8_t vk, std::uint8_t scan,
                                         KeyDirection direction) {
    return (std::size_t{vk} << 9) | (std::size_t{scan} << 1) |
           (direction == KeyDirection::Release ? 1u : 0u);
  }

  // The value of a direction that came from memory the driver never set reads as neither.
  static bool is_direction(KeyDirection direction) {
    return direction == KeyDirection::Press || direction == KeyDirection::Release;
  }

  void allow_key(std::uint8_t vk, std::uint8_t scan, KeyDirection direction) {
    allowed_keys_.set(key_index(vk, scan, direction));
  }

  bool restrict_keys_ = false;
  bool stopping_ = false;
  std::bitset<256> keys_down_;
  std::bitset<3> buttons_down_;
  std::bitset<(1u << 17)> allowed_keys_;
  std::set<char32_t> allowed_characters_;
  std::bitset<kChordCodeCount> emitted_chords_;
  PacketEvents packet_;
  EventTotals totals_;
};

}  // namespace plectrel::fuzzing
