#include "app/reload.hpp"

namespace plectrel {

void KeymapReload::before_packet(OutputServices& services) {
  if (requests_.take_reload_request()) reload(services);
}

void KeymapReload::reload(OutputServices& services) {
  auto fresh = std::make_unique<ChordTable>();
  const KeymapLoadOutcome outcome =
      load_keymaps(sources_.paths, sources_.default_path, *fresh, keymaps_, layout_, out_);
  if (!outcome.loaded) {
    out_ << "Plectrel Keymap: no keymap file could be read; the keymap in use stays" << std::endl;
    return;
  }
  services.table = fresh.get();
  table_ = std::move(fresh);  // the table it replaces is no longer referenced
  out_ << "Plectrel Keymap: reloaded, " << table_->bound_count() << " bindings, "
       << outcome.rejected_lines << " lines rejected" << std::endl;
}

}  // namespace plectrel
