#pragma once
// The chord table: one slot per chord code, each empty or holding the chord's binding. Filled by
// the keymap parser, read by key output. An empty slot and a slot holding an empty binding are
// different things.
#include <optional>
#include <vector>

#include "keymap/chord_code.hpp"
#include "keymap/key_event.hpp"

namespace plectrel {

class ChordTable {
 public:
  ChordTable() : slots_(kChordCodeCount) {}

  // The binding of `code`, or nullptr for an empty slot. `code` must be a chord code.
  const Binding* lookup(ChordCode code) const {
    const auto& slot = slots_[static_cast<std::size_t>(code)];
    return slot ? &*slot : nullptr;
  }

  // Puts the binding into the slot of `code`, replacing what was there.
  void store(ChordCode code, Binding binding) {
    slots_[static_cast<std::size_t>(code)] = std::move(binding);
  }

  // Number of slots that hold a binding.
  int bound_count() const;

 private:
  std::vector<std::optional<Binding>> slots_;
};

}  // namespace plectrel
