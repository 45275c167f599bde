#pragma once
// The simulator's script: what the user's hand does on the keyboard, one step per line.
//
//   press THUMB FINGERS      the buttons go down (and stay down); one packet
//   release                  all buttons come up; one packet
//   hold N                   N more packets with the buttons as they are
//   chord THUMB FINGERS [N]  the chord is down for N packets (3 if not given), then released
//   repeat THUMB FINGERS N   tap the chord, then press it again and hold it for N repeats
//   type "text"              type each character with the keymap's chord for it
//   mouse on | mouse off     the keyboard's mouse-mode switch
//   tilt X Y                 the tilt from now on (centred values, -255 to 256)
//   wait N                   N packets with no buttons down
//
// "#" starts a comment (outside a quoted text); blank lines are skipped. Chords use the keymap's
// notation (see keymap/chord_notation.hpp). In a text, \" \\ \n (Enter) \t (Tab) and \b
// (Backspace) are escapes.
#include <istream>
#include <string>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "keymap/chord_code.hpp"
#include "recognizer/packet.hpp"

namespace plectrel::sim {

struct PressStep {
  ChordCode code = 0;
};
struct ReleaseStep {};
struct HoldStep {
  int packets = 0;
};
struct ChordStep {
  ChordCode code = 0;
  int packets = 0;
};
struct RepeatStep {
  ChordCode code = 0;
  int repeats = 0;
};
struct TypeStep {
  std::string text;  // escapes resolved
};
struct MouseStep {
  MouseMode mode = MouseMode::Off;
};
struct TiltStep {
  int tx = 0;
  int ty = 0;
};
struct WaitStep {
  int packets = 0;
};

using StepAction = std::variant<PressStep, ReleaseStep, HoldStep, ChordStep, RepeatStep, TypeStep,
                                MouseStep, TiltStep, WaitStep>;

struct ScriptStep {
  int line = 0;  // where it stands in the script, from 1
  StepAction action;
};

using Script = std::vector<ScriptStep>;

inline constexpr int kDefaultChordPackets = 3;
inline constexpr int kMaxStepPackets = 1'000'000;  // 5.8 hours of the device's packets

// A fault of one script line.
struct ScriptFault {
  int line = 0;
  std::string message;  // what is wrong, without the line
};

// The script's good steps, and a fault for each line that is none.
struct ScriptReading {
  Script steps;
  std::vector<ScriptFault> faults;
};

// Reads the whole script, every line, whatever faults come before it.
ScriptReading read_script(std::istream& in);

// Reads the whole script; the faulty lines are the error, one a line, as "line N: what is
// wrong".
Result<Script> parse_script(std::istream& in);

}  // namespace plectrel::sim
