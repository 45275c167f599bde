#pragma once
// --check: how each character of the keymaps beyond ASCII will be typed, so that a user sees
// before typing whether a layout key, a dead-key or Compose sequence, or Unicode input makes it.
//   é (U+00E9): key 2
//   ê (U+00EA): dead-key or Compose sequence 0xDD, E
//   Ж (U+0416): Unicode entry CONTROL+SHIFT+U, 4, 1, 6, SPACE
//   byte 0xE9: key 2                   (not UTF-8: read as Latin-1 on Linux)
//   € (U+20AC): Unicode input, no key
#include <string>
#include <vector>

#include "keymap/key_name_table.hpp"
#include "keymap/keymap_parser.hpp"

namespace plectrel {

// A key stroke as the report shows it: the modifiers, then the key's name ("SHIFT+ALTGR+E").
std::string key_stroke_text(const KeyStroke& stroke, const KeyNameTable& key_names);

// One line per character, in the order given.
std::string typed_characters_report(const std::vector<TypedCharacter>& characters,
                                    const KeyNameTable& key_names);

}  // namespace plectrel
