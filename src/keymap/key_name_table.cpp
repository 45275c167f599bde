#include "keymap/key_name_table.hpp"

#include <algorithm>
#include <array>

namespace plectrel {
namespace {

// Row order matters: lookups return the first match, and start-up asks the layout for the scan
// codes in this order. R_SHIFT and R_CONTROL come after the first 64 rows, and every later name
// after them, so that the older rows keep their places.
constexpr KeyName kKeyNames[] = {
    {"BACKSPACE", 0x08, "VK_BACK"},
    {"ENTER", 0x0D, "VK_RETURN"},
    {"TAB", 0x09, "VK_TAB"},
    {"CONTROL", 0x11, "VK_CONTROL"},
    {"ALT", 0x12, "VK_MENU"},
    {"DELETE", 0x2E, "VK_DELETE"},
    {"SHIFT", 0x10, "VK_SHIFT"},
    {"ESCAPE", 0x1B, "VK_ESCAPE"},
    {"NUM_LOCK", 0x90, "VK_NUMLOCK"},
    {"CAPS_LOCK", 0x14, "VK_CAPITAL"},
    {"SCROLL_LOCK", 0x91, "VK_SCROLL"},
    {"ARROW_UP", 0x26, "VK_UP"},
    {"ARROW_DOWN", 0x28, "VK_DOWN"},
    {"ARROW_LEFT", 0x25, "VK_LEFT"},
    {"ARROW_RIGHT", 0x27, "VK_RIGHT"},
    {"F1", 0x70, "VK_F1"},
    {"F2", 0x71, "VK_F2"},
    {"F3", 0x72, "VK_F3"},
    {"F4", 0x73, "VK_F4"},
    {"F5", 0x74, "VK_F5"},
    {"F6", 0x75, "VK_F6"},
    {"F7", 0x76, "VK_F7"},
    {"F8", 0x77, "VK_F8"},
    {"F9", 0x78, "VK_F9"},
    {"F10", 0x79, "VK_F10"},
    {"F11", 0x7A, "VK_F11"},
    {"F12", 0x7B, "VK_F12"},
    {"F13", 0x7C, "VK_F13"},
    {"F14", 0x7D, "VK_F14"},
    {"F15", 0x7E, "VK_F15"},
    {"F16", 0x7F, "VK_F16"},
    {"F17", 0x80, "VK_F17"},
    {"F18", 0x81, "VK_F18"},
    {"F19", 0x82, "VK_F19"},
    {"F20", 0x83, "VK_F20"},
    {"F21", 0x84, "VK_F21"},
    {"F22", 0x85, "VK_F22"},
    {"F23", 0x86, "VK_F23"},
    {"F24", 0x87, "VK_F24"},
    {"PRINT_SCR", 0x2C, "VK_SNAPSHOT"},
    {"PAUSE", 0x13, "VK_PAUSE"},
    {"BREAK", 0x03, "VK_CANCEL"},
    {"INSERT", 0x2D, "VK_INSERT"},
    {"HOME", 0x24, "VK_HOME"},
    {"PG_UP", 0x21, "VK_PRIOR"},
    {"PG_DOWN", 0x22, "VK_NEXT"},
    {"END", 0x23, "VK_END"},
    {"NUM_1", 0x61, "VK_NUMPAD1"},
    {"NUM_2", 0x62, "VK_NUMPAD2"},
    {"NUM_3", 0x63, "VK_NUMPAD3"},
    {"NUM_4", 0x64, "VK_NUMPAD4"},
    {"NUM_5", 0x65, "VK_NUMPAD5"},
    {"NUM_6", 0x66, "VK_NUMPAD6"},
    {"NUM_7", 0x67, "VK_NUMPAD7"},
    {"NUM_8", 0x68, "VK_NUMPAD8"},
    {"NUM_9", 0x69, "VK_NUMPAD9"},
    {"NUM_0", 0x60, "VK_NUMPAD0"},
    {"NUM_TIMES", 0x6A, "VK_MULTIPLY"},
    {"NUM_DIVIDE", 0x6F, "VK_DIVIDE"},
    {"NUM_MINUS", 0x6D, "VK_SUBTRACT"},
    {"NUM_PLUS", 0x6B, "VK_ADD"},
    {"NUM_ENTER", 0x6C, "VK_SEPARATOR"},
    {"NUM_PERIOD", 0x6E, "VK_DECIMAL"},
    {"R_ALT", 0xA5, "VK_RMENU"},
    {"R_SHIFT", 0xA1, "VK_RSHIFT"},
    {"R_CONTROL", 0xA3, "VK_RCONTROL"},
    {"LWIN", 0x5B, "VK_LWIN"},
    {"RWIN", 0x5C, "VK_RWIN"},
    {"APPS", 0x5D, "VK_APPS"},
    {"L_SHIFT", 0xA0, "VK_LSHIFT"},
    {"L_CONTROL", 0xA2, "VK_LCONTROL"},
    {"L_ALT", 0xA4, "VK_LMENU"},
    {"VOLUME_MUTE", 0xAD, "VK_VOLUME_MUTE"},
    {"VOLUME_DOWN", 0xAE, "VK_VOLUME_DOWN"},
    {"VOLUME_UP", 0xAF, "VK_VOLUME_UP"},
    {"MEDIA_NEXT_TRACK", 0xB0, "VK_MEDIA_NEXT_TRACK"},
    {"MEDIA_PREV_TRACK", 0xB1, "VK_MEDIA_PREV_TRACK"},
    {"MEDIA_STOP", 0xB2, "VK_MEDIA_STOP"},
    {"MEDIA_PLAY_PAUSE", 0xB3, "VK_MEDIA_PLAY_PAUSE"},
    {"BROWSER_BACK", 0xA6, "VK_BROWSER_BACK"},
    {"BROWSER_FORWARD", 0xA7, "VK_BROWSER_FORWARD"},
    {"BROWSER_REFRESH", 0xA8, "VK_BROWSER_REFRESH"},
    {"BROWSER_STOP", 0xA9, "VK_BROWSER_STOP"},
    {"BROWSER_SEARCH", 0xAA, "VK_BROWSER_SEARCH"},
    {"BROWSER_FAVORITES", 0xAB, "VK_BROWSER_FAVORITES"},
    {"BROWSER_HOME", 0xAC, "VK_BROWSER_HOME"},
    {"LAUNCH_MAIL", 0xB4, "VK_LAUNCH_MAIL"},
    {"LAUNCH_MEDIA_SELECT", 0xB5, "VK_LAUNCH_MEDIA_SELECT"},
    {"LAUNCH_APP1", 0xB6, "VK_LAUNCH_APP1"},
    {"LAUNCH_APP2", 0xB7, "VK_LAUNCH_APP2"},
    {"SLEEP", 0x5F, "VK_SLEEP"},
    {"CLEAR", 0x0C, "VK_CLEAR"},
    {"HELP", 0x2F, "VK_HELP"},
    {"PRINT", 0x2A, "VK_PRINT"},
    {"CONVERT", 0x1C, "VK_CONVERT"},
    {"NONCONVERT", 0x1D, "VK_NONCONVERT"},
    {"PLAY", 0xFA, "VK_PLAY"},
};

struct Alias {
  std::string_view alias;
  std::string_view name;
};

// Names other systems and keyboards give these keys. MENU is the menu key's name elsewhere,
// although Windows calls Alt VK_MENU.
constexpr Alias kAliases[] = {
    {"SUPER", "LWIN"},        {"WIN", "LWIN"},
    {"WINDOWS", "LWIN"},      {"META", "LWIN"},
    {"CMD", "LWIN"},          {"COMMAND", "LWIN"},
    {"GUI", "LWIN"},          {"MENU", "APPS"},
    {"CONTEXT_MENU", "APPS"}, {"ESC", "ESCAPE"},
    {"RETURN", "ENTER"},      {"DEL", "DELETE"},
    {"INS", "INSERT"},        {"BKSP", "BACKSPACE"},
    {"CTRL", "CONTROL"},      {"OPTION", "ALT"},
    {"ALTGR", "R_ALT"},       {"UP", "ARROW_UP"},
    {"DOWN", "ARROW_DOWN"},   {"LEFT", "ARROW_LEFT"},
    {"RIGHT", "ARROW_RIGHT"}, {"PGUP", "PG_UP"},
    {"PAGE_UP", "PG_UP"},     {"PGDN", "PG_DOWN"},
    {"PAGE_DOWN", "PG_DOWN"}, {"PRINT_SCREEN", "PRINT_SCR"},
    {"PRTSC", "PRINT_SCR"},   {"CAPSLOCK", "CAPS_LOCK"},
    {"NUMLOCK", "NUM_LOCK"},  {"SCROLLLOCK", "SCROLL_LOCK"},
    {"MUTE", "VOLUME_MUTE"},  {"PLAY_PAUSE", "MEDIA_PLAY_PAUSE"},
};

}  // namespace

std::span<const KeyName> key_names() {
  return kKeyNames;
}

std::string_view key_name_for_alias(std::string_view token) {
  for (const Alias& alias : kAliases) {
    if (alias.alias == token) return alias.name;
  }
  return {};
}

KeyNameTable::KeyNameTable(LayoutQueries& layout) {
  rows_.reserve(std::size(kKeyNames));
  for (const KeyName& key : kKeyNames) {
    const auto scan_code =
        layout.MapVirtualKeyA(static_cast<std::uint32_t>(key.key_code), win32::MAPVK_VK_TO_VSC);
    rows_.push_back({key.name, key.key_code, static_cast<std::int32_t>(scan_code)});
  }
}

const KeyNameRow* KeyNameTable::lookup_key_name(std::string_view token) const {
  const auto row = std::find_if(rows_.begin(), rows_.end(),
                                [token](const KeyNameRow& r) { return r.name == token; });
  return row == rows_.end() ? nullptr : &*row;
}

}  // namespace plectrel
