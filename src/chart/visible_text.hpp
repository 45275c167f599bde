#pragma once
// Text of a keymap as a drawing shows it. A text item may hold any byte: a control character
// (a tab, an escape, 0x01) would draw as nothing, or move the terminal's cursor, and most of them
// may not stand in an XML document at all; a byte that is no UTF-8 breaks the document's
// encoding. Each is shown as a visible escape instead, "\x01" (U+FFFE and U+FFFF as "\uFFFE").
#include <string>
#include <string_view>

namespace plectrel {

// `text` with every control character (C0, DEL, C1), every byte that is no UTF-8 and the
// non-characters U+FFFE and U+FFFF replaced by their escapes; everything else as it was.
std::string visible_text(std::string_view text);

}  // namespace plectrel
