#pragma once
// Files the driver writes (--record, --chart, --chart-compact, --tape) must not be one of the
// keymaps it reads: a slip of the shell's completion would otherwise overwrite the user's keymap.
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace plectrel {

// One problem line for each file to be written that is a keymap the driver would read (the
// named ones, or the default keymap when none is named). Files are compared by identity, so a
// second name (a link, "./k.ini") for the same keymap is caught too.
std::vector<std::string> outputs_that_are_keymaps(const CommandLine& line,
                                                  const std::string& default_keymap_path);

}  // namespace plectrel
