#pragma once
// How Windows types one unit of keymap text, from a layout's VkKeyScan and code-page answers:
// ASCII and lone bytes (in the ANSI code page) through VkKeyScanA, exactly as always; a lone
// byte no key makes as a Unicode event of its character in the ANSI code page, where there is
// one; other characters through VkKeyScanW, and where no key makes them, as a Unicode event.
//
// The Windows input services answer so, and so does every layout modelled on a Windows one: the
// US tables of the portable outputs, and the layouts of the tests. Only the answers come from
// the layout; the rule itself is plain logic and the same for all of them.
#include "base/character_typing.hpp"
#include "base/utf8.hpp"
#include "platform/layout_queries.hpp"

namespace plectrel {

CharacterTyping windows_text_unit_typing(const TextUnit& unit, LayoutQueries& layout);

}  // namespace plectrel
