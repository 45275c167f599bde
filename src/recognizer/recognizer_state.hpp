#pragma once
// The chord recognizer's state. Codes and counters are signed and compared as signed values.
#include <cstdint>

#include "keymap/chord_code.hpp"

namespace plectrel {

struct RecognizerState {
  ChordCode previous_code = 0;
  ChordCode current_code = 0;
  ChordCode last_code = kNoChord;    // most recently handed to key output; may gain the NUM bit
  bool pending = false;              // the code grew since the last release step
  bool repeat_armed = false;         // the last code may start repeating
  std::int32_t hold_counter = 0;     // 0 .. the repeat delay (15)
  std::int32_t release_counter = 0;  // 0 .. the repeat window + 1 (20), packets since a release
  std::int32_t since_repeat = 0;     // packets of a repeating hold since its latest repeat
};

}  // namespace plectrel
