#pragma once
// Which chord types a character: found by comparing every binding of a keymap with the key events
// that the keymap text item "c" would produce, so a chord counts whether its line says "h",
// 72 or SHIFT+"h"... A character that needs Shift can also be typed through the driver's Shift
// fallback: SHIFT with the finger chord of its unshifted key, when that finger chord has no
// thumb buttons and SHIFT plus it has no binding of its own. The driver's NUM latch is taken to
// be off.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/startup.hpp"
#include "keymap/chord_code.hpp"
#include "platform/input_services.hpp"
#include "base/result.hpp"

namespace plectrel::sim {

class CharacterChords {
 public:
  // Indexes the bindings of `keymaps`, which were loaded with `layout`. Enter, Tab and Backspace
  // are typed by "\n", "\t" and "\b".
  CharacterChords(const Keymaps& keymaps, InputServices& layout);

  // The chord with the lowest code that types `c` by its own binding, else the fallback chord
  // with the lowest code; or why there is none.
  Result<ChordCode> chord_for(char c) const;

 private:
  using Events = std::vector<std::pair<std::int32_t, std::int32_t>>;  // key code, scan code

  std::array<std::optional<Events>, 256> typed_;      // the events that type each character
  std::array<std::optional<Events>, 256> unshifted_;  // its key without Shift, where Shift is all
                                                      // it needs
  std::map<Events, ChordCode> direct_;
  std::map<Events, ChordCode> fallback_;
};

}  // namespace plectrel::sim
