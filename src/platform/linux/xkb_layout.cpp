#include "platform/linux/xkb_layout.hpp"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <memory>

#include "platform/linux/vk_to_linux_key.hpp"
#include "layout/us_layout.hpp"

namespace plectrel {
namespace {

constexpr std::int16_t kCannotType = -1;
constexpr std::int16_t kShiftBit = 0x100;
constexpr std::int16_t kCtrlBit = 0x200;
constexpr std::int16_t kAltGrBits = 0x600;      // Ctrl+Alt, the way Windows reports AltGr
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;  // XKB key codes are Linux key codes plus 8

using ContextPtr = std::unique_ptr<xkb_context, decltype(&xkb_context_unref)>;
using KeymapPtr = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;
using StatePtr = std::unique_ptr<xkb_state, decltype(&xkb_state_unref)>;

// The keys of the main typing block, in the order they are tried for a character: space, the
// digit row, the letters, the punctuation keys. The keypad is left out: what it types depends on
// NumLock.
bool is_typing_key(unsigned virtual_key) {
  return virtual_key == 0x20 || (virtual_key >= 0x30 && virtual_key <= 0x39) ||
         (virtual_key >= 0x41 && virtual_key <= 0x5A) ||
         (virtual_key >= 0xBA && virtual_key <= 0xC1) ||
         (virtual_key >= 0xDB && virtual_key <= 0xDE);
}

// The key beside left Shift (VK_OEM_102) exists only on ISO keyboards, so it types only what no
// other key does (< on US pc105 is Shift+comma, as on an ANSI keyboard; on "de" it is < itself).
constexpr unsigned kIsoExtraKey = 0xE2;

struct Level {
  bool shift;
  bool altgr;
};
// Lower levels first, so that a character on two keys is typed the simplest way.
constexpr Level kLevels[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// The layout's `name` split into XKB's layout and variant: "de(nodeadkeys)" -> de, nodeadkeys.
struct LayoutName {
  std::string layout;
  std::string variant;
};

LayoutName split_layout_name(const std::string& name) {
  const auto open = name.find('(');
  if (open == std::string::npos || name.back() != ')') return {name, ""};
  return {name.substr(0, open), name.substr(open + 1, name.size() - open - 2)};
}

std::uint16_t find_level3_key(xkb_keymap* keymap) {
  StatePtr state(xkb_state_new(keymap), &xkb_state_unref);
  if (!state) return 0;
  auto selects_level3 = [&](std::uint16_t key) {
    return xkb_state_key_get_one_sym(state.get(), key + kXkbKeycodeOffset) ==
           XKB_KEY_ISO_Level3_Shift;
  };
  if (selects_level3(KEY_RIGHTALT)) return KEY_RIGHTALT;
  for (std::uint16_t key : sendable_linux_keys()) {
    if (selects_level3(key)) return key;
  }
  return 0;
}

// An XKB state with the level's modifier keys held, as the compositor's state is while they are.
StatePtr state_at_level(xkb_keymap* keymap, Level level, std::uint16_t level3_key) {
  StatePtr state(xkb_state_new(keymap), &xkb_state_unref);
  if (!state) return state;
  if (level.shift)
    xkb_state_update_key(state.get(), KEY_LEFTSHIFT + kXkbKeycodeOffset, XKB_KEY_DOWN);
  if (level.altgr) xkb_state_update_key(state.get(), level3_key + kXkbKeycodeOffset, XKB_KEY_DOWN);
  return state;
}

// Gives each printable ASCII character not yet placed a key among those `is_candidate` accepts,
// lower levels first.
template <class KeyFilter>
void place_characters(xkb_keymap* keymap, KeyFilter is_candidate, KeyboardLayout& layout) {
  for (const Level& level : kLevels) {
    if (level.altgr && layout.level3_key == 0) continue;
    StatePtr state = state_at_level(keymap, level, layout.level3_key);
    if (!state) continue;
    for (unsigned vk = 0; vk < 256; ++vk) {
      if (!is_candidate(vk)) continue;
      const std::uint16_t key = linux_key_for_virtual_key(static_cast<std::uint8_t>(vk));
      const std::uint32_t character = xkb_state_key_get_utf32(state.get(), key + kXkbKeycodeOffset);
      if (character < 0x20 || character > 0x7E) continue;
      if (layout.vk_key_scan[character] != kCannotType) continue;
      layout.vk_key_scan[character] = static_cast<std::int16_t>(vk | (level.shift ? kShiftBit : 0) |
                                                                (level.altgr ? kAltGrBits : 0));
      if (level.altgr) layout.altgr_keys.push_back(key);
    }
  }
}

void invert_printable_characters(xkb_keymap* keymap, KeyboardLayout& layout) {
  place_characters(keymap, is_typing_key, layout);
  place_characters(
      keymap, [](unsigned vk) { return vk == kIsoExtraKey; }, layout);
  std::sort(layout.altgr_keys.begin(), layout.altgr_keys.end());
  layout.altgr_keys.erase(std::unique(layout.altgr_keys.begin(), layout.altgr_keys.end()),
                          layout.altgr_keys.end());
}

// Control characters are typed as Ctrl with the character 0x40 or 0x60 above them (Ctrl+a for
// 0x01, Ctrl+_ for 0x1F), found in the layout; a few are keys of their own, the same in every
// layout (Backspace, Tab, Enter, Escape, Cancel, Ctrl+Enter for line feed, Ctrl+Backspace for
// delete).
void invert_control_characters(KeyboardLayout& layout) {
  for (unsigned c = 0x01; c < 0x20; ++c) {
    if (c == 0x03 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x1B) {
      layout.vk_key_scan[c] = us_vk_key_scan(static_cast<char>(c));
      continue;
    }
    const unsigned base_character = c <= 0x1A ? c + 0x60 : c + 0x40;
    const std::int16_t base = layout.vk_key_scan[base_character];
    const bool base_usable = base != kCannotType && (base & kAltGrBits) == 0;
    layout.vk_key_scan[c] = base_usable ? static_cast<std::int16_t>(base | kCtrlBit) : kCannotType;
  }
  layout.vk_key_scan[0x7F] = us_vk_key_scan('\x7F');
}

}  // namespace

bool KeyboardLayout::is_altgr_key(std::uint16_t linux_key) const {
  return std::binary_search(altgr_keys.begin(), altgr_keys.end(), linux_key);
}

KeyboardLayout us_keyboard_layout() {
  KeyboardLayout layout;
  for (unsigned c = 0; c < 256; ++c) layout.vk_key_scan[c] = us_vk_key_scan(static_cast<char>(c));
  return layout;
}

Result<KeyboardLayout> xkb_keyboard_layout(const std::string& name) {
  // Only the layout named here counts, not XKB_DEFAULT_* from the environment.
  ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), &xkb_context_unref);
  if (!context) return Error{"cannot set up XKB to read keyboard layouts"};
  xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);  // we report failure ourselves
  const LayoutName parts = split_layout_name(name);
  const xkb_rule_names names{"evdev", "pc105", parts.layout.c_str(), parts.variant.c_str(),
                             nullptr};
  KeymapPtr keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
                   &xkb_keymap_unref);
  if (parts.layout.empty() || !keymap) {
    return Error{"unknown keyboard layout \"" + name +
                 "\" (an XKB layout such as de, fr or de(nodeadkeys); the layouts come with "
                 "xkb-data)"};
  }
  KeyboardLayout layout;
  layout.vk_key_scan.fill(kCannotType);
  layout.level3_key = find_level3_key(keymap.get());
  invert_printable_characters(keymap.get(), layout);
  invert_control_characters(layout);
  return layout;
}

}  // namespace plectrel
