#pragma once
// The Unicode entry of GTK and IBus: Ctrl+Shift+U, the character's code in hex digits, then
// space. Linux has no system-wide way to type a character no key makes; programs that read
// keys through GTK or IBus (GNOME applications, Firefox, most of the desktop) understand this
// one. Terminals without IBus, the console and Qt programs without IBus do not.
#include "base/character_typing.hpp"
#include "platform/linux/xkb_layout.hpp"

namespace plectrel {

// The strokes that enter `character` through the Unicode entry on `layout`: the key of "u" with
// Ctrl and Shift, the key of each lower-case hex digit, the key of space. Cannot when the layout
// lacks one of these keys without AltGr.
CharacterTyping unicode_entry_typing(char32_t character, const KeyboardLayout& layout);

}  // namespace plectrel
