#pragma once
// The system's keyboard layout as Debian keeps it for the console and the desktop alike:
// /etc/default/keyboard, shell assignments such as XKBLAYOUT="de" and XKBVARIANT="nodeadkeys".
#include <optional>
#include <string>

namespace plectrel {

inline constexpr const char* kKeyboardSettingsPath = "/etc/default/keyboard";

// The first layout the file names, with its variant in parentheses ("de", "de(nodeadkeys)");
// nothing when the file cannot be read or names no layout. Where it lists several layouts
// ("us,de"), the first is the one a session starts with.
std::optional<std::string> layout_from_keyboard_settings(const std::string& path);

}  // namespace plectrel
