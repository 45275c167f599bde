#pragma once
// --list-keys: every key name a keymap may use, with its virtual-key code, the Windows name of
// that code, and whether this system's output can send it.
#include <ostream>

#include "platform/layout_queries.hpp"

namespace plectrel {

void print_key_names(LayoutQueries& output, std::ostream& out);

}  // namespace plectrel
