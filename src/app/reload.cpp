#include "app/reload.hpp"

#include <string>

namespace plectrel {

void KeymapReload::before_packet(OutputServices& services) {
  if (requests_.take_request()) reload(services);
}

void KeymapReload::reload(OutputServices& services) {
  auto fresh = std::make_unique<ChordTable>();
  const KeymapLoadOutcome outcome =
      load_keymaps(sources_.paths, sources_.default_path, *fresh, keymaps_, layout_, messages_);
  if (!outcome.loaded) {
    messages_.error("Plectrel Keymap: no keymap file could be read; the keymap in use stays\n");
    return;
  }
  services.table = fresh.get();
  table_ = std::move(fresh);  // the table it replaces is no longer referenced
  messages_.information("Plectrel Keymap: reloaded, " + std::to_string(table_->bound_count()) +
                        " bindings, " + std::to_string(outcome.rejected_lines) +
                        " lines rejected\n");
}

}  // namespace plectrel
