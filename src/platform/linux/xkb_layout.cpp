#include "platform/linux/xkb_layout.hpp"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <memory>

#include "base/utf8.hpp"
#include "layout/us_layout.hpp"
#include "platform/linux/vk_to_linux_key.hpp"

namespace plectrel {
namespace {

constexpr std::int16_t kCannotType = -1;
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;  // XKB key codes are Linux key codes plus 8

using ContextPtr = std::unique_ptr<xkb_context, decltype(&xkb_context_unref)>;
using KeymapPtr = std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)>;
using StatePtr = std::unique_ptr<xkb_state, decltype(&xkb_state_unref)>;
using ComposeTablePtr = std::unique_ptr<xkb_compose_table, decltype(&xkb_compose_table_unref)>;
using ComposeStatePtr = std::unique_ptr<xkb_compose_state, decltype(&xkb_compose_state_unref)>;

// Every keysym some key of the layout gives, with the stroke that gives it (the simplest one).
using KeysymStrokes = std::map<xkb_keysym_t, KeyStroke>;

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

std::uint16_t find_level3_key(const XkbLibrary& xkb, xkb_keymap* keymap) {
  StatePtr state(xkb.state_new(keymap), xkb.state_unref);
  if (!state) return 0;
  auto selects_level3 = [&](std::uint16_t key) {
    return xkb.state_key_get_one_sym(state.get(), key + kXkbKeycodeOffset) ==
           XKB_KEY_ISO_Level3_Shift;
  };
  if (selects_level3(KEY_RIGHTALT)) return KEY_RIGHTALT;
  for (std::uint16_t key : sendable_linux_keys()) {
    if (selects_level3(key)) return key;
  }
  return 0;
}

// An XKB state with the level's modifier keys held, as the compositor's state is while they are.
StatePtr state_at_level(const XkbLibrary& xkb, xkb_keymap* keymap, Level level,
                        std::uint16_t level3_key) {
  StatePtr state(xkb.state_new(keymap), xkb.state_unref);
  if (!state) return state;
  if (level.shift)
    xkb.state_update_key(state.get(), KEY_LEFTSHIFT + kXkbKeycodeOffset, XKB_KEY_DOWN);
  if (level.altgr) xkb.state_update_key(state.get(), level3_key + kXkbKeycodeOffset, XKB_KEY_DOWN);
  return state;
}

bool is_printable_ascii(char32_t c) {
  return c >= 0x20 && c <= 0x7E;
}

// Gives each character and keysym not yet placed a key among those `is_candidate` accepts,
// lower levels first. Printable ASCII goes to vk_key_scan, every other character to
// `characters`; every keysym, dead keys and the Compose key included, to `keysyms`.
template <class KeyFilter>
void place_characters(const XkbLibrary& xkb, xkb_keymap* keymap, KeyFilter is_candidate,
                      KeyboardLayout& layout, KeysymStrokes& keysyms) {
  for (const Level& level : kLevels) {
    if (level.altgr && layout.level3_key == 0) continue;
    StatePtr state = state_at_level(xkb, keymap, level, layout.level3_key);
    if (!state) continue;
    // Printable ASCII keeps AltGr as Ctrl+Alt in vk_key_scan, as Windows reports it (typing_of
    // types it with AltGr itself); everything else names AltGr itself, where right Alt is the
    // level-3 key.
    const std::uint8_t shift_state =
        (level.shift ? kNeedsShift : 0) | (level.altgr ? kNeedsAltGr : 0);
    const bool altgr_key_usable = !level.altgr || layout.level3_key == KEY_RIGHTALT;
    const std::uint8_t other_shift_state = level.shift ? kNeedsShift : 0;
    const AltGr other_altgr = level.altgr ? AltGr::With : AltGr::Without;
    for (unsigned vk = 0; vk < 256; ++vk) {
      if (!is_candidate(vk)) continue;
      const std::uint16_t key = linux_key_for_virtual_key(static_cast<std::uint8_t>(vk));
      const xkb_keysym_t keysym = xkb.state_key_get_one_sym(state.get(), key + kXkbKeycodeOffset);
      if (keysym == XKB_KEY_NoSymbol) continue;
      const char32_t character = xkb.keysym_to_utf32(keysym);
      if (is_printable_ascii(character)) {
        if (layout.vk_key_scan[character] != kCannotType) continue;
        layout.vk_key_scan[character] = key_scan_of({static_cast<std::uint8_t>(vk), shift_state});
        // As a step of a dead-key or Compose sequence it is typed with AltGr itself, as
        // typing_of types it alone.
        keysyms.emplace(keysym,
                        KeyStroke{static_cast<std::uint8_t>(vk), other_shift_state, other_altgr});
        if (level.altgr) layout.altgr_keys.push_back(key);
        continue;
      }
      if (!altgr_key_usable) continue;
      const KeyStroke stroke{static_cast<std::uint8_t>(vk), other_shift_state, other_altgr};
      keysyms.emplace(keysym, stroke);
      if (character >= 0xA0) {
        layout.characters.emplace(character, CharacterTyping{TypingWay::Keys, {stroke}});
      }
    }
  }
}

void invert_printable_characters(const XkbLibrary& xkb, xkb_keymap* keymap, KeyboardLayout& layout,
                                 KeysymStrokes& keysyms) {
  place_characters(xkb, keymap, is_typing_key, layout, keysyms);
  place_characters(
      xkb, keymap, [](unsigned vk) { return vk == kIsoExtraKey; }, layout, keysyms);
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
    const CharacterTyping base = typing_of_key_scan(layout.vk_key_scan[base_character]);
    const bool base_usable =
        base.way == TypingWay::Keys && (base.strokes[0].shift_state & kNeedsAltGr) == 0;
    layout.vk_key_scan[c] =
        base_usable
            ? key_scan_of({base.strokes[0].virtual_key,
                           static_cast<std::uint8_t>(base.strokes[0].shift_state | kNeedsControl)})
            : kCannotType;
  }
  layout.vk_key_scan[0x7F] = us_vk_key_scan('\x7F');
}

// Dead keys and the Compose key start the sequences worth searching; a sequence is at most this
// long (Compose, two characters and a third: "Compose ( 1 0 )" is as long as tables go in use).
bool starts_sequences(xkb_keysym_t keysym) {
  return keysym == XKB_KEY_Multi_key ||
         (keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_longsolidusoverlay);
}
constexpr std::size_t kLongestSequence = 4;

// The one character a Compose result gives, or 0 when it gives none or several.
char32_t single_character(const XkbLibrary& xkb, xkb_compose_state* state) {
  char text[16];
  const int length = xkb.compose_state_get_utf8(state, text, sizeof text);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return 0;
  const TextUnit unit = decode_text_unit(std::string_view(text, static_cast<std::size_t>(length)));
  return unit.kind == TextUnit::Kind::Character && unit.length == static_cast<std::size_t>(length)
             ? unit.value
             : 0;
}

// Searches the Compose table for every sequence the layout's keys can type, shortest first,
// and places each character it makes that no key (and no shorter sequence) gives.
class ComposeSearch {
 public:
  ComposeSearch(const XkbLibrary& xkb, xkb_compose_table* table, const KeysymStrokes& keysyms,
                KeyboardLayout& layout)
      : xkb_(xkb),
        state_(xkb.compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS), xkb.compose_state_unref),
        keysyms_(keysyms),
        layout_(layout) {}

  void run() {
    if (!state_) return;
    std::vector<std::vector<xkb_keysym_t>> open;
    for (const auto& [keysym, stroke] : keysyms_) {
      if (starts_sequences(keysym)) open.push_back({keysym});
    }
    while (!open.empty()) {
      std::vector<std::vector<xkb_keysym_t>> longer;
      for (const auto& prefix : open) extend(prefix, longer);
      open = std::move(longer);
    }
  }

 private:
  void extend(const std::vector<xkb_keysym_t>& prefix,
              std::vector<std::vector<xkb_keysym_t>>& longer) {
    for (const auto& [keysym, stroke] : keysyms_) {
      xkb_.compose_state_reset(state_.get());
      for (const xkb_keysym_t step : prefix) xkb_.compose_state_feed(state_.get(), step);
      xkb_.compose_state_feed(state_.get(), keysym);
      switch (xkb_.compose_state_get_status(state_.get())) {
        case XKB_COMPOSE_COMPOSING:
          if (prefix.size() + 1 < kLongestSequence) {
            longer.push_back(prefix);
            longer.back().push_back(keysym);
          }
          break;
        case XKB_COMPOSE_COMPOSED:
          place(prefix, keysym);
          break;
        default:
          break;
      }
    }
  }

  void place(const std::vector<xkb_keysym_t>& prefix, xkb_keysym_t last) {
    const char32_t character = single_character(xkb_, state_.get());
    if (character == 0 || layout_.typing_of(character).way != TypingWay::Cannot) return;
    // A control character from a sequence would be a keyboard shortcut, not text.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return;
    CharacterTyping typing{TypingWay::KeySequence, {}};
    for (const xkb_keysym_t step : prefix) typing.strokes.push_back(keysyms_.at(step));
    typing.strokes.push_back(keysyms_.at(last));
    layout_.characters.emplace(character, std::move(typing));
  }

  const XkbLibrary& xkb_;
  ComposeStatePtr state_;
  const KeysymStrokes& keysyms_;
  KeyboardLayout& layout_;
};

void place_composed_characters(const XkbLibrary& xkb, xkb_context* context,
                               const std::string& locale, const KeysymStrokes& keysyms,
                               KeyboardLayout& layout) {
  if (locale.empty()) return;
  ComposeTablePtr table(
      xkb.compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS),
      xkb.compose_table_unref);
  if (!table) return;
  ComposeSearch(xkb, table.get(), keysyms, layout).run();
}

}  // namespace

CharacterTyping KeyboardLayout::typing_of(char32_t character) const {
  if (character < vk_key_scan.size() && vk_key_scan[character] != kCannotType) {
    CharacterTyping typing = typing_of_key_scan(vk_key_scan[character]);
    // VkKeyScanA reports AltGr as Ctrl+Alt, as Windows does; typed here it is AltGr itself (the
    // layout's level-3 key), so that text never depends on Ctrl+Alt being turned into AltGr on
    // the way out.
    KeyStroke& stroke = typing.strokes[0];
    if ((stroke.shift_state & kNeedsAltGr) == kNeedsAltGr && level3_key != 0) {
      stroke.shift_state = static_cast<std::uint8_t>(stroke.shift_state & ~kNeedsAltGr);
      stroke.altgr = AltGr::With;
    }
    return typing;
  }
  const auto found = characters.find(character);
  return found != characters.end() ? found->second : CharacterTyping{};
}

bool KeyboardLayout::is_altgr_key(std::uint16_t linux_key) const {
  return std::binary_search(altgr_keys.begin(), altgr_keys.end(), linux_key);
}

KeyboardLayout us_keyboard_layout() {
  KeyboardLayout layout;
  for (unsigned c = 0; c < 256; ++c) layout.vk_key_scan[c] = us_vk_key_scan(static_cast<char>(c));
  return layout;
}

Result<KeyboardLayout> xkb_keyboard_layout(const XkbLibrary& xkb, const std::string& name,
                                           const std::string& compose_locale) {
  // Only the layout named here counts, not XKB_DEFAULT_* from the environment.
  ContextPtr context(xkb.context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), xkb.context_unref);
  if (!context) return Error{"cannot set up XKB to read keyboard layouts"};
  xkb.context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);  // we report failure ourselves
  const LayoutName parts = split_layout_name(name);
  const xkb_rule_names names{"evdev", "pc105", parts.layout.c_str(), parts.variant.c_str(),
                             nullptr};
  KeymapPtr keymap(xkb.keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
                   xkb.keymap_unref);
  if (parts.layout.empty() || !keymap) {
    return Error{"unknown keyboard layout \"" + name +
                 "\" (an XKB layout such as de, fr or de(nodeadkeys); the layouts come with "
                 "xkb-data)"};
  }
  KeyboardLayout layout;
  layout.vk_key_scan.fill(kCannotType);
  layout.level3_key = find_level3_key(xkb, keymap.get());
  KeysymStrokes keysyms;
  invert_printable_characters(xkb, keymap.get(), layout, keysyms);
  invert_control_characters(layout);
  place_composed_characters(xkb, context.get(), compose_locale, keysyms, layout);
  return layout;
}

Result<KeyboardLayout> xkb_keyboard_layout(const std::string& name,
                                           const std::string& compose_locale,
                                           const std::string& library_name) {
  const Result<XkbLibrary> xkb = load_xkb_library(library_name);
  if (!xkb) return xkb.error();
  return xkb_keyboard_layout(xkb.value(), name, compose_locale);
}

}  // namespace plectrel
