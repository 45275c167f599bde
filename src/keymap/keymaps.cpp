#include "keymap/keymaps.hpp"

#include <utility>

#include "base/counted.hpp"

namespace plectrel {

namespace {

// After the line-by-line messages, which name no file: which files had faulty lines, and where
// to see why in the words of --check; and keymaps of which every line was rejected, which leave
// the user typing nothing (an empty keymap is meant: mouse mode only).
void summarize_rejections(const std::vector<std::pair<std::string, int>>& rejected_in,
                          const std::vector<std::string>& opened, const ChordTable& table,
                          const MessageSink& diagnostics) {
  for (const auto& [path, rejected] : rejected_in) {
    diagnostics.warning("plectrel: " + path + ": " + counted(rejected, "line") +
                        " rejected (plectrel --check -f " + path + " shows why)\n");
  }
  if (rejected_in.empty() || table.bound_count() != 0) return;
  std::string names;
  for (const std::string& path : opened) names += (names.empty() ? "" : ", ") + path;
  diagnostics.warning("plectrel: no bindings loaded from " + names + "\n");
}

}  // namespace

KeymapLoadOutcome load_keymaps(const std::vector<std::string>& paths,
                               const std::string& default_path, Keymaps& keymaps,
                               LayoutQueries& layout, const MessageSink& messages,
                               const MessageSink& diagnostics, LineReport* report,
                               const KeymapFileReader& read) {
  return load_keymaps(paths, default_path, keymaps.table, keymaps, layout, messages, diagnostics,
                      report, read);
}

KeymapLoadOutcome load_keymaps(const std::vector<std::string>& paths,
                               const std::string& default_path, ChordTable& table,
                               const Keymaps& keymaps, LayoutQueries& layout,
                               const MessageSink& messages, const MessageSink& diagnostics,
                               LineReport* report, const KeymapFileReader& read) {
  KeymapLoadOutcome outcome;
  KeymapContext context{table, keymaps.key_names, keymaps.modifiers, layout, messages};
  context.typed_characters = &outcome.typed_characters;
  context.report = report;
  const auto note_read_failure = [&](const std::string& path, const KeymapLoad& load) {
    if (load.outcome != KeymapLoad::Outcome::ReadFailed) return;
    diagnostics.error("Plectrel Keymap: cannot read " + path + ": " + load.reason + "\n");
    ++outcome.unread_files;
  };
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, int>> rejected_in;  // files with rejected lines, how many
  const auto note_opened = [&](const std::string& path, int rejected_before) {
    opened.push_back(path);
    const int rejected = context.rejected_lines - rejected_before;
    if (rejected > 0) rejected_in.emplace_back(path, rejected);
  };
  for (const std::string& path : paths) {
    const int rejected_before = context.rejected_lines;
    const KeymapLoad load = load_keymap(path, context, read);
    if (load.outcome == KeymapLoad::Outcome::Abandoned) {
      outcome.abandoned = true;
      return outcome;
    }
    if (load.opened()) {
      outcome.loaded = true;
      note_read_failure(path, load);
      note_opened(path, rejected_before);
    } else {
      // A misspelt name must not go unnoticed behind the default keymap.
      diagnostics.error("Plectrel Keymap: cannot open " + path + ": " + load.reason + "\n");
      ++outcome.unopened_files;
    }
  }
  if (!outcome.loaded) {
    const KeymapLoad load = load_keymap(default_path, context, read);
    if (load.outcome == KeymapLoad::Outcome::Abandoned) {
      outcome.abandoned = true;
      return outcome;
    }
    if (load.opened()) {
      outcome.loaded = true;
      note_read_failure(default_path, load);
      note_opened(default_path, 0);
    } else {
      messages.error("Plectrel Keymap: Error reading default file " + default_path + " !!\n" +
                     "Check that file exists and try again\n");
    }
  }
  outcome.rejected_lines = context.rejected_lines;
  // --check says all of this in its own report.
  if (report == nullptr) summarize_rejections(rejected_in, opened, table, diagnostics);
  return outcome;
}

}  // namespace plectrel
