#pragma once
// What the simulated keyboard reports, packet by packet: the script turned into runs of equal
// device states.
#include <functional>
#include <vector>

#include "base/result.hpp"
#include "keymap/chord_code.hpp"
#include "recognizer/packet.hpp"
#include "sim/script.hpp"

namespace plectrel::sim {

// The keyboard's state in one packet.
struct DeviceState {
  ChordCode code = 0;  // buttons down
  MouseMode mouse = MouseMode::Off;
  int tx = 0;  // centred tilt
  int ty = 0;
  friend bool operator==(const DeviceState&, const DeviceState&) = default;
};

// `count` packets in a row that all report `state`.
struct PacketRun {
  DeviceState state;
  int count = 0;
  friend bool operator==(const PacketRun&, const PacketRun&) = default;
};

struct Timeline {
  std::vector<PacketRun> runs;
  DeviceState final_state;  // what the keyboard goes on reporting after the script

  long long packet_count() const;
};

// The chord that types a character, or why there is none.
using CharacterChordFinder = std::function<Result<ChordCode>(char)>;

// How a repeat is played: the tap, the idle packets before the chord comes back, and the hold.
// The driver emits a held chord again on the 15th packet of a hold that begins within 19
// packets of the tap's release, then on every further packet.
inline constexpr int kRepeatGapPackets = 2;
inline constexpr int kHoldPacketsBeforeFirstRepeat = 14;

// Plays the script from the keyboard's idle state (no buttons, mouse mode off, level). A type
// step asks `find_chord` for each character; without a finder a type step is an error. Errors
// name the step's line.
Result<Timeline> build_timeline(const Script& script, const CharacterChordFinder& find_chord);

// The same, playing on past a step that cannot be played; each such step is noted in `faults`.
Timeline build_timeline(const Script& script, const CharacterChordFinder& find_chord,
                        std::vector<ScriptFault>& faults);

}  // namespace plectrel::sim
