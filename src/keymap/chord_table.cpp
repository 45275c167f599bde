#include "keymap/chord_table.hpp"

#include <algorithm>

namespace plectrel {

int ChordTable::bound_count() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                        [](const auto& slot) { return slot.has_value(); }));
}

}  // namespace plectrel
