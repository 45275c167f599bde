#pragma once
// A keymap with every kind of binding the driver types: text (plain, shifted, escaped), code
// items, key names, held modifiers (released, and one never released), NUM_LOCK (found directly
// and through the NUM latch), CAPS_LOCK and SCROLL_LOCK first and not first, empty bindings,
// NUM variants, fingers-only bindings the Shift/Control/Alt fallback reaches, and the largest
// chord code. Two bindings no keymap line can write (a lock-key release first) are stored
// directly.
#include <array>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/support/checking_input.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/keymaps.hpp"

namespace plectrel::fuzzing {

inline constexpr std::array<std::string_view, 27> kRichKeymapLines = {
    "0 L000 = \"a\"",
    "0 0L00 = \"Hello, World!\"",
    "SHIFT 0R00 = CONTROL+ALT+DELETE",
    "0 00L0 = SHIFT+\"ab\"",
    "0 000L = 65+66",
    "0 R000 = NUM_LOCK",
    "NUM 0M00 = NUM_LOCK",
    "0 M000 = CAPS_LOCK",
    "0 0M00 =",
    "NUM 00M0 =",
    "0 0R00 = SHIFT+",
    "0 LL00 = ENTER ESCAPE",
    "0 MM00 = \"x\", 13, TAB",
    "NUM L000 = \"1\"",
    "NUM 0L00 = NUM_1",
    "0 000M = SCROLL_LOCK, \"s\"",
    "0 RRRR = F24",
    "CTRL+ALT+NUM+FUNC+SHIFT RRRR = ENTER",
    "0 L0L0 = \"a\\\"b\"",
    "0 0LL0 = \"c\", CAPS_LOCK",
    "0 0L0L = CAPS_LOCK+\"d\"",
    "0 LLLL = \"\\\\~\"",
    "FUNC 0L00 = HOME, END",
    "0 M0M0 = R_ALT+F4",
    "0 00R0 = NUM_LOCK+",
    "shift+ctrl 0rr0 = backspace backspace",
    "ALT 000R = TAB",
};

// Chord codes of the two bindings stored directly: NumLock release first, CapsLock release first.
inline constexpr ChordCode kNumLockReleaseFirst = 0x0F;
inline constexpr ChordCode kCapsLockReleaseFirst = 0x3C;

inline void load_rich_keymap(Keymaps& keymaps, LayoutQueries& layout) {
  std::ostringstream messages;
  KeymapContext context{keymaps.table, keymaps.key_names, keymaps.modifiers, layout, messages};
  int line_number = 0;
  for (std::string_view text : kRichKeymapLines) {
    std::string line(text);
    line += '\n';
    require(parse_keymap_line(line, ++line_number, context) != kNoChord,
            "a line of the rich keymap was rejected");
  }
  const auto scan = [&](std::int32_t vk) {
    return static_cast<std::int32_t>(layout.MapVirtualKeyA(static_cast<std::uint32_t>(vk), 0));
  };
  keymaps.table.store(kNumLockReleaseFirst,
                      Binding{{key_release(win32::VK_NUMLOCK, scan(win32::VK_NUMLOCK)),
                               key_press(win32::VK_NUMLOCK, scan(win32::VK_NUMLOCK))}});
  keymaps.table.store(kCapsLockReleaseFirst,
                      Binding{{key_release(win32::VK_CAPITAL, scan(win32::VK_CAPITAL)),
                               key_press(0x41, scan(0x41)), key_release(0x41, scan(0x41))}});
}

}  // namespace plectrel::fuzzing
