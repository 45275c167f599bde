#pragma once
// Reading a keymap file: whole lines, numbered from 1, each handed to the line parser.
#include <string>

#include "keymap/keymap_parser.hpp"

namespace plectrel {

// Loads a keymap file line by line into context.table. Returns 1 when the file could be opened
// (whatever its lines held), -1 when not; prints nothing itself when it cannot be opened.
int load_keymap(const std::string& path, KeymapContext& context);

}  // namespace plectrel
