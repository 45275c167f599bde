#pragma once
// The keymap side of a run: the shared tables and the keymap files the command line names,
// loaded into them (or the default keymap when none of them can be opened).
#include <string>
#include <vector>

#include "base/message_sink.hpp"
#include "keymap/chord_table.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/keymap_loader.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "platform/layout_queries.hpp"

namespace plectrel {

// The keymap side of the driver, built once at start-up.
struct Keymaps {
  explicit Keymaps(LayoutQueries& layout)
      : modifiers(obtain_modifier_scan_codes(layout)), key_names(layout) {}

  ModifierScanCodes modifiers;  // asked first, in the order Shift, Control, Alt
  ChordTable table;
  KeyNameTable key_names;
};

struct KeymapLoadOutcome {
  bool loaded = false;     // some keymap file could be opened
  int rejected_lines = 0;  // lines reported
  int unopened_files = 0;  // "-f" files that could not be opened
  int unread_files = 0;    // files opened whose reading failed part-way
  bool abandoned = false;  // the reading was given up on a stop request: nothing more was read
  std::vector<TypedCharacter> typed_characters;  // beyond ASCII, in the order first met
};

// Loads every "-f" path in order; when none of them could be opened, the default path instead.
// Each "-f" file that cannot be opened is named on `diagnostics` with the reason; the default
// keymap has its own two messages on `messages` when it cannot be opened either. With a
// `report` (--check), the faulty lines go there instead of to `messages`. The files' bytes are
// read by `read`.
KeymapLoadOutcome load_keymaps(const std::vector<std::string>& paths,
                               const std::string& default_path, Keymaps& keymaps,
                               LayoutQueries& layout, const MessageSink& messages,
                               const MessageSink& diagnostics, LineReport* report = nullptr,
                               const KeymapFileReader& read = read_keymap_file);

// The same, into `table` (a fresh one, when the keymaps are read again while the driver runs).
KeymapLoadOutcome load_keymaps(const std::vector<std::string>& paths,
                               const std::string& default_path, ChordTable& table,
                               const Keymaps& keymaps, LayoutQueries& layout,
                               const MessageSink& messages, const MessageSink& diagnostics,
                               LineReport* report = nullptr,
                               const KeymapFileReader& read = read_keymap_file);

}  // namespace plectrel
