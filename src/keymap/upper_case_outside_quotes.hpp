#pragma once
// Keymap keywords are matched in upper case, so a line is upper-cased before it is read; quoted
// text keeps its case because it is typed exactly as written.
#include <string>

namespace plectrel {

// Upper-cases every letter a-z outside double quotes, in place; no other character changes.
// Inside quotes a backslash protects the next character, so an escaped quote does not end the
// quoted part.
void upper_case_outside_quotes(std::string& line);

}  // namespace plectrel
