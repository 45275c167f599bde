#pragma once
// Which keyboard layout the keymap's text is typed for on Linux: --layout when given, else the
// system's own from /etc/default/keyboard, else the US layout; and where the choice came from,
// for the start-up messages.
#include <string>

#include "base/result.hpp"
#include "platform/linux/xkb_layout.hpp"
#include "platform/platform.hpp"

namespace plectrel {

struct LayoutChoice {
  KeyboardLayout layout;
  std::string description;  // "de (from --layout)", "fr (from /etc/default/keyboard)", ...
};

// An unknown --layout is an error; an unknown layout in the system's file falls back to US and
// says so in the description, since the driver cannot mend that file. The same for XKB itself
// (`xkb_library_name`), loaded only when a layout is named: --layout fails without it, the
// system's file falls back to US.
Result<LayoutChoice> choose_keyboard_layout(const SystemInputOptions& options,
                                            const std::string& xkb_library_name = kXkbLibraryName);

// The locale of the environment (LC_ALL, LC_CTYPE, LANG), whose Compose table the desktop uses;
// en_US.UTF-8 for none, or the C locale, whose table knows no UTF-8.
std::string compose_locale_of_environment();

}  // namespace plectrel
