#pragma once
// Reading a keymap file: whole lines, numbered from 1, each handed to the line parser.
#include <string>

#include "keymap/keymap_parser.hpp"

namespace plectrel {

// What became of one keymap file.
struct KeymapLoad {
  enum class Outcome {
    Read,        // opened and read to its end, whatever its lines held
    NotOpened,   // nothing was read
    ReadFailed,  // the file could not be read whole, or was emptied as it was read: nothing
                 // of it was loaded
  };
  Outcome outcome = Outcome::Read;
  std::string reason;  // the system's reason, when not Read (may be empty when not known)

  bool opened() const { return outcome != Outcome::NotOpened; }
  bool read_whole() const { return outcome == Outcome::Read; }
};

// Loads a keymap file line by line into context.table. Prints nothing itself when the file
// cannot be opened or read; the caller says so as it sees fit.
KeymapLoad load_keymap(const std::string& path, KeymapContext& context);

}  // namespace plectrel
