/*
 * Turns a chord code into key events: the chord table is searched for the code, then, if that
 * fails, for its finger part, and the binding found goes to the input sink event by event. The NUM
 * latch in KeyOutputState outlives each call, so one chord can change how later ones are looked
 * up. The returned EmittedChord tells which route was taken and whether auto-repeat may follow.
 */
#include "output/key_output.hpp"

#include <algorithm>

namespace plectrel {
namespace {

constexpr std::int32_t kNumLockPress = win32::VK_NUMLOCK;

// Nothing for a code outside the table (the recognizer's "no chord yet" included).
const Binding* find_binding(const ChordTable& table, ChordCode code) {
  return is_chord_code(code) ? table.lookup(code) : nullptr;
}

// Only the first event counts: a binding that presses the key later on, or starts with its release
// or with a Unicode character, does not match. An empty binding matches nothing, and front() must
// not be called on it.
bool starts_with_press(const Binding& binding, std::int32_t virtual_key) {
  if (binding.events.empty()) return false;
  const KeyEvent& first = binding.events.front();
  return !first.is_unicode() && !first.is_release() && first.virtual_key == virtual_key;
}

bool starts_with_lock_key(const Binding& binding, const KeyOutputState& state) {
  return std::any_of(state.lock_keys.begin(), state.lock_keys.end(),
                     [&](std::int32_t key) { return starts_with_press(binding, key); });
}

// Lock keys must never auto-repeat: one tap toggles them, a repeat would toggle them back.
Repeat send_disarming_lock_keys(const Binding& binding, ModifierSet modifiers,
                                const KeyOutputState& state, const OutputServices& services) {
  send_binding(binding, modifiers, services.modifiers, *services.input);
  return starts_with_lock_key(binding, state) ? Repeat::Forbidden : Repeat::Allowed;
}

// The Shift, Control and Alt thumb buttons of a chord; NUM and FUNC are not modifiers.
ModifierSet thumb_modifiers(ChordCode code) {
  ModifierSet set;
  if (code & kThumbShift) set.add(Modifier::Shift);
  if (code & kThumbCtrl) set.add(Modifier::Control);
  if (code & kThumbAlt) set.add(Modifier::Alt);
  return set;
}

ChordCode finger_part(ChordCode code, const KeyOutputState& state) {
  // Drops the thumbs and takes NUM from the latch alone, so a NUM thumb held while the latch is
  // off plays no part in the fallback lookup.
  return (code & kFingerBits) | (state.num_latch ? kThumbNum : 0);
}

void press(std::int32_t virtual_key, std::uint8_t scan_code, InputSink& input) {
  input.send_key(static_cast<std::uint8_t>(virtual_key), scan_code, KeyDirection::Press);
}

void release(std::int32_t virtual_key, std::uint8_t scan_code, InputSink& input) {
  input.send_key(static_cast<std::uint8_t>(virtual_key), scan_code, KeyDirection::Release);
}

}  // namespace

namespace {

// Tries the chord's own code first, then the code with NUM added if the latch is on, then the
// finger part. The first lookup has to come before the latch is considered, since it decides
// whether this chord toggles the latch.
EmittedChord find_and_send(ChordCode code, KeyOutputState& state, const OutputServices& services) {
  const ChordTable& table = *services.table;

  EmittedChord emitted{code, Repeat::Allowed};
  emitted.chord = code;
  emitted.route = EmissionRoute::OwnBinding;
  const Binding* binding = find_binding(table, emitted.code);
  if (binding != nullptr && starts_with_press(*binding, kNumLockPress)) {
    // Found under the chord's own code only, so the NumLock chord works with the latch either way.
    state.num_latch = !state.num_latch;
    // The binding already found is still sent below under the plain code, so the NumLock press
    // reaches the sink as well, and turning the latch on affects only the chords that follow.
    emitted.latch_toggled = true;
  } else if (state.num_latch) {
    // This lookup replaces the first result, even with null: while the latch is on, a binding that
    // exists only without NUM is not used.
    emitted.code |= kThumbNum;
    binding = find_binding(table, emitted.code);
    // A chord with the NUM thumb itself held finds its own binding.
    if ((code & kThumbNum) == 0) emitted.route = EmissionRoute::NumLayer;
  }
  if (binding != nullptr) {
    emitted.binding_code = emitted.code;
    // No modifiers are added here, because the thumbs were already part of the code that was
    // looked up.
    emitted.repeat = send_disarming_lock_keys(*binding, ModifierSet{}, state, services);
    return emitted;
  }

  // No binding: type the finger part with the chord's Shift, Control and Alt held.
  emitted.route = EmissionRoute::Nothing;
  const ModifierSet modifiers = thumb_modifiers(emitted.code);
  // Without Shift, Control or Alt there is nothing to hold around the fingers, so the chord types
  // nothing and the route stays Nothing.
  if (modifiers.empty()) return emitted;
  const ChordCode fingers_code = finger_part(emitted.code, state);
  const Binding* fingers = find_binding(table, fingers_code);
  if (fingers == nullptr) return emitted;
  emitted.route = EmissionRoute::Fallback;
  emitted.binding_code = fingers_code;
  emitted.modifiers = modifiers;
  // With Shift and fingers held and only the fingers bound, this sends Shift down, the fingers'
  // events, Shift up. The lock-key test looks at the fingers' binding, not at the Shift press sent
  // before it.
  emitted.repeat = send_disarming_lock_keys(*fingers, modifiers, state, services);
  return emitted;
}

}  // namespace

// Both observer calls are made even when nothing was sent. The first gets the code as recognized;
// the NUM bit, if added, shows only in the second.
EmittedChord emit_chord(ChordCode code, KeyOutputState& state, const OutputServices& services) {
  if (services.observer != nullptr) services.observer->chord_emitted(code);
  const EmittedChord emitted = find_and_send(code, state, services);
  if (services.observer != nullptr) services.observer->chord_typed(emitted);
  return emitted;
}

void send_binding(const Binding& binding, ModifierSet modifiers,
                  const ModifierScanCodes& scan_codes, InputSink& input) {
  if (modifiers.has(Modifier::Shift)) press(win32::VK_SHIFT, scan_codes.shift, input);
  if (modifiers.has(Modifier::Control)) press(win32::VK_CONTROL, scan_codes.control, input);
  if (modifiers.has(Modifier::Alt)) press(win32::VK_MENU, scan_codes.alt, input);

  for (const KeyEvent& event : binding.events) {
    if (event.is_unicode()) {
      input.send_unicode(event.character, event.direction);
    } else if (event.is_altgr()) {
      input.send_altgr(static_cast<std::uint8_t>(event.scan_code), event.direction);
    } else {
      input.send_key(static_cast<std::uint8_t>(event.virtual_key),
                     static_cast<std::uint8_t>(event.scan_code), event.direction);
    }
  }

  // Modifiers come up only after the last event, so they cover the whole binding. They are
  // released in the order they were pressed, not in reverse.
  if (modifiers.has(Modifier::Shift)) release(win32::VK_SHIFT, scan_codes.shift, input);
  if (modifiers.has(Modifier::Control)) release(win32::VK_CONTROL, scan_codes.control, input);
  if (modifiers.has(Modifier::Alt)) release(win32::VK_MENU, scan_codes.alt, input);
}

}  // namespace plectrel
