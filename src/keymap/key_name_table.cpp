#include "keymap/key_name_table.hpp"

#include <algorithm>
#include <array>

namespace plectrel {
namespace {

struct KeyName {
  std::string_view name;
  std::int32_t key_code;
};

// Row order matters: lookups return the first match, and start-up asks the layout for the scan
// codes in this order. R_SHIFT and R_CONTROL come last so the older rows keep their places.
constexpr std::array<KeyName, 66> kKeyNames{{
    {"BACKSPACE", 0x08},  {"ENTER", 0x0D},      {"TAB", 0x09},         {"CONTROL", 0x11},
    {"ALT", 0x12},        {"DELETE", 0x2E},     {"SHIFT", 0x10},       {"ESCAPE", 0x1B},
    {"NUM_LOCK", 0x90},   {"CAPS_LOCK", 0x14},  {"SCROLL_LOCK", 0x91}, {"ARROW_UP", 0x26},
    {"ARROW_DOWN", 0x28}, {"ARROW_LEFT", 0x25}, {"ARROW_RIGHT", 0x27}, {"F1", 0x70},
    {"F2", 0x71},         {"F3", 0x72},         {"F4", 0x73},          {"F5", 0x74},
    {"F6", 0x75},         {"F7", 0x76},         {"F8", 0x77},          {"F9", 0x78},
    {"F10", 0x79},        {"F11", 0x7A},        {"F12", 0x7B},         {"F13", 0x7C},
    {"F14", 0x7D},        {"F15", 0x7E},        {"F16", 0x7F},         {"F17", 0x80},
    {"F18", 0x81},        {"F19", 0x82},        {"F20", 0x83},         {"F21", 0x84},
    {"F22", 0x85},        {"F23", 0x86},        {"F24", 0x87},         {"PRINT_SCR", 0x2C},
    {"PAUSE", 0x13},      {"BREAK", 0x03},      {"INSERT", 0x2D},      {"HOME", 0x24},
    {"PG_UP", 0x21},      {"PG_DOWN", 0x22},    {"END", 0x23},         {"NUM_1", 0x61},
    {"NUM_2", 0x62},      {"NUM_3", 0x63},      {"NUM_4", 0x64},       {"NUM_5", 0x65},
    {"NUM_6", 0x66},      {"NUM_7", 0x67},      {"NUM_8", 0x68},       {"NUM_9", 0x69},
    {"NUM_0", 0x60},      {"NUM_TIMES", 0x6A},  {"NUM_DIVIDE", 0x6F},  {"NUM_MINUS", 0x6D},
    {"NUM_PLUS", 0x6B},   {"NUM_ENTER", 0x6C},  {"NUM_PERIOD", 0x6E},  {"R_ALT", 0xA5},
    {"R_SHIFT", 0xA1},    {"R_CONTROL", 0xA3},
}};

}  // namespace

KeyNameTable::KeyNameTable(InputServices& input) {
  rows_.reserve(kKeyNames.size());
  for (const KeyName& key : kKeyNames) {
    const auto scan_code =
        input.MapVirtualKeyA(static_cast<std::uint32_t>(key.key_code), win32::MAPVK_VK_TO_VSC);
    rows_.push_back({key.name, key.key_code, static_cast<std::int32_t>(scan_code)});
  }
}

const KeyNameRow* KeyNameTable::lookup_key_name(std::string_view token) const {
  const auto row = std::find_if(rows_.begin(), rows_.end(),
                                [token](const KeyNameRow& r) { return r.name == token; });
  return row == rows_.end() ? nullptr : &*row;
}

}  // namespace plectrel
