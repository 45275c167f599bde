#include "app/reload.hpp"

#include "base/counted.hpp"
#include "keymap/keymap_loader.hpp"
#include "report/check_report.hpp"

namespace plectrel {
namespace {

// Loads every file into `context.table`; returns what kept the load from being whole, one text
// per fault, in the order of the files. A reading given up on a stop request ends the loading.
std::vector<std::string> load_all(const std::vector<std::string>& paths, KeymapContext& context,
                                  const KeymapFileReader& read) {
  std::vector<std::string> faults;
  for (const std::string& path : paths) {
    const int rejected_before = context.rejected_lines;
    const KeymapLoad load = load_keymap(path, context, read);
    if (load.outcome == KeymapLoad::Outcome::Abandoned) {
      faults.push_back("the driver is stopping");
      break;
    }
    if (load.outcome == KeymapLoad::Outcome::ReadFailed) {
      faults.push_back("cannot read " + path + " (" + load.reason + ")");
      continue;
    }
    if (!load.opened()) {
      faults.push_back("cannot open " + path + " (" + load.reason + ")");
      continue;
    }
    const int rejected = context.rejected_lines - rejected_before;
    if (rejected != 0) faults.push_back(counted(rejected, "line") + " rejected in " + path);
  }
  return faults;
}

std::string joined(const std::vector<std::string>& texts, const char* separator) {
  std::string text;
  for (const std::string& each : texts) text += (text.empty() ? "" : separator) + each;
  return text;
}

}  // namespace

void KeymapReload::before_packet(PacketPump& pump) {
  if (requests_.take_reload_request()) reload(pump);
}

void KeymapReload::reload(PacketPump& pump) {
  auto fresh = std::make_unique<ChordTable>();
  // Each faulty line is told with its file, as --check tells it: the user who edited the file
  // while typing needs to know which file and line to mend.
  CheckReport lines(messages_, RepeatedChords::Allow);
  KeymapContext context{*fresh, keymaps_.key_names, keymaps_.modifiers, layout_, messages_};
  context.report = &lines;
  // The default keymap stands in only when no file was named, as at start-up; a named file that
  // has gone is a fault, not a reason to type with another keymap.
  const std::vector<std::string> paths =
      sources_.paths.empty() ? std::vector<std::string>{sources_.default_path} : sources_.paths;
  const std::vector<std::string> faults = load_all(paths, context, read_(kReloadWait));
  // Stopped while a file was waited for: the driver ends, with nothing to say about the keymap.
  if (requests_.stop_requested()) return;
  if (!faults.empty()) {
    messages_.error("Plectrel Keymap: not reloaded, the keymap in use was kept: " +
                    joined(faults, "; ") + "\n");
    return;
  }
  // A keymap saved half-way (a full disk, an editor that empties the file before it writes it)
  // binds nothing: swapping it in would leave a user whose only keyboard this is unable to type.
  const ChordTable* in_use = pump.services().table;
  if (fresh->bound_count() == 0 && in_use != nullptr && in_use->bound_count() != 0) {
    messages_.error("Plectrel Keymap: not reloaded: " + joined(paths, ", ") +
                    (paths.size() == 1 ? " has" : " have") +
                    " no bindings now; the keymap in use is kept\n");
    return;
  }
  pump.let_go_of_held();
  pump.services().table = fresh.get();
  table_ = std::move(fresh);  // the table it replaces is no longer referenced
  messages_.information("Plectrel Keymap: reloaded, " + counted(table_->bound_count(), "binding") +
                        ", " + counted(context.rejected_lines, "line") + " rejected\n");
}

}  // namespace plectrel
