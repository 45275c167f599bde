#pragma once
// Told of every chord handed to key output, before its binding is looked up (the trace output
// prints it, so a recorded session shows what was recognized even where nothing is bound), and
// once its events are sent, of what key output made of it.
#include "keymap/chord_code.hpp"

namespace plectrel {

struct EmittedChord;

class ChordObserver {
 public:
  virtual ~ChordObserver() = default;
  virtual void chord_emitted(ChordCode code) = 0;
  virtual void chord_typed(const EmittedChord& /*emission*/) {}
};

}  // namespace plectrel
