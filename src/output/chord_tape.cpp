#include "output/chord_tape.hpp"

#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

constexpr std::string_view kNumLockShown = "{NUM_LOCK}";

}  // namespace

std::string tape_text(const EmittedChord& emission, const std::string& typed) {
  if (emission.latch_toggled) {
    // The NumLock key that toggles the latch is the latch, to the learner.
    std::string rest =
        typed.starts_with(kNumLockShown) ? typed.substr(kNumLockShown.size()) : typed;
    return rest.empty() ? "[NUM latch]" : "[NUM latch] " + rest;
  }
  return typed.empty() ? "(nothing)" : typed;
}

void ChordTape::chord_typed(const EmittedChord& emission) {
  lines_.write_line(chord_notation(emission.chord) + "  " + tape_text(emission, typed_.take()) +
                    "\n");
}

}  // namespace plectrel
