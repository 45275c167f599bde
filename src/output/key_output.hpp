#pragma once
// Key output: typing a recognized chord's binding, with the NUM latch, the lock-key rule and the
// Shift/Control/Alt fallback for chords that have no binding of their own.
#include <array>
#include <cstdint>

#include "keymap/chord_table.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "output/chord_observer.hpp"
#include "platform/input_sink.hpp"

namespace plectrel {

struct KeyOutputState {
  bool num_latch = false;
  // Bindings that start with the press of one of these never start auto-repeat.
  std::array<std::int32_t, 3> lock_keys{win32::VK_CAPITAL, win32::VK_NUMLOCK, win32::VK_SCROLL};
};

// The services key output works with; the chord table may be swapped between two packets.
struct OutputServices {
  const ChordTable* table = nullptr;
  ModifierScanCodes modifiers;
  InputSink* input = nullptr;
  ChordObserver* observer = nullptr;  // may be null
};

enum class Modifier : std::uint8_t { Shift = 1, Control = 2, Alt = 4 };

// A set of Modifier flags.
struct ModifierSet {
  std::uint8_t bits = 0;
  bool has(Modifier m) const { return (bits & static_cast<std::uint8_t>(m)) != 0; }
  void add(Modifier m) { bits |= static_cast<std::uint8_t>(m); }
  bool empty() const { return bits == 0; }
};

enum class Repeat : std::uint8_t {
  Allowed,    // the chord may start auto-repeat
  Forbidden,  // it typed a lock key: a repeat would toggle the lock back
};

// Where key output found what a chord typed.
enum class EmissionRoute {
  OwnBinding,  // the chord's own binding
  NumLayer,    // the NUM latch is on: the binding of the chord with NUM added
  Fallback,    // no binding: the finger part's binding with Shift, Control or Alt held
  Nothing,     // nothing was found, nothing was sent
};

// What an emission did: for the recognizer to keep, and for those who show or learn the chords.
struct EmittedChord {
  ChordCode code = kNoChord;  // the code looked up: the NUM bit added while the latch is on
  Repeat repeat = Repeat::Allowed;
  ChordCode chord = kNoChord;         // as recognized
  ChordCode binding_code = kNoChord;  // whose binding was sent (the finger part for the fallback)
  EmissionRoute route = EmissionRoute::Nothing;
  ModifierSet modifiers{};     // held around the binding (the fallback's)
  bool latch_toggled = false;  // the binding toggled the NUM latch
};

// Types the binding of `code`, with the NUM latch and the Shift/Control/Alt fallback. The
// observer, if any, hears of the chord before and of the emission after the events are sent.
EmittedChord emit_chord(ChordCode code, KeyOutputState& state, const OutputServices& services);

// Sends the binding's events, wrapped in presses and releases of the modifiers in the set.
void send_binding(const Binding& binding, ModifierSet modifiers,
                  const ModifierScanCodes& scan_codes, InputSink& input);

}  // namespace plectrel
