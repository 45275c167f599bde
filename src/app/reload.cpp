#include "app/reload.hpp"

#include <cerrno>

#include "keymap/keymap_loader.hpp"

namespace plectrel {
namespace {

// Loads every file into `context.table`; returns what kept the load from being whole, one text
// per fault, in the order of the files.
std::vector<std::string> load_all(const std::vector<std::string>& paths, KeymapContext& context) {
  std::vector<std::string> faults;
  for (const std::string& path : paths) {
    const int rejected_before = context.rejected_lines;
    errno = 0;
    const KeymapLoad load = load_keymap(path, context);
    if (load.outcome == KeymapLoad::Outcome::ReadFailed) {
      faults.push_back("cannot read " + path + " (" + load.reason + ")");
      continue;
    }
    if (!load.opened()) {
      faults.push_back("cannot open " + path + " (" + keymap_open_failure(path) + ")");
      continue;
    }
    const int rejected = context.rejected_lines - rejected_before;
    if (rejected != 0) {
      faults.push_back(std::to_string(rejected) + (rejected == 1 ? " line" : " lines") +
                       " rejected in " + path);
    }
  }
  return faults;
}

}  // namespace

void KeymapReload::before_packet(PacketPump& pump) {
  if (requests_.take_reload_request()) reload(pump);
}

void KeymapReload::reload(PacketPump& pump) {
  auto fresh = std::make_unique<ChordTable>();
  KeymapContext context{*fresh, keymaps_.key_names, keymaps_.modifiers, layout_, messages_};
  // The default keymap stands in only when no file was named, as at start-up; a named file that
  // has gone is a fault, not a reason to type with another keymap.
  const std::vector<std::string> faults = load_all(
      sources_.paths.empty() ? std::vector<std::string>{sources_.default_path} : sources_.paths,
      context);
  if (!faults.empty()) {
    std::string message = "Plectrel Keymap: not reloaded, the keymap in use was kept:";
    const char* separator = " ";
    for (const std::string& fault : faults) {
      message += separator + fault;
      separator = "; ";
    }
    messages_.error(message + "\n");
    return;
  }
  pump.let_go_of_held();
  pump.services().table = fresh.get();
  table_ = std::move(fresh);  // the table it replaces is no longer referenced
  messages_.information("Plectrel Keymap: reloaded, " + std::to_string(table_->bound_count()) +
                        " bindings, " + std::to_string(context.rejected_lines) +
                        " lines rejected\n");
}

}  // namespace plectrel
