#pragma once
// Reading a binding back as the items of a keymap line: runs of text, keys pressed and released,
// and key names held around the next item. The dump writes the items as a keymap line again; the
// chord chart shows them as what the chord types.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "keymap/key_event.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/modifier_scan_codes.hpp"

namespace plectrel {

// One character a text item can type, with the events the parser makes for it.
struct TextCharacter {
  char character = 0;
  std::vector<KeyEvent> events;
};

// Whether two events must also agree in their scan codes to be the same. A binding read back on
// the layout it was parsed with compares them; a chart drawn with the US layout for a binding
// parsed on another one looks at the key codes only.
enum class ScanCodes { Compared, Ignored };

struct ItemVocabulary {
  std::vector<TextCharacter> characters;  // printable ASCII the layout can type
  const KeyNameTable* key_names = nullptr;
  ScanCodes scan_codes = ScanCodes::Compared;
};

// The layout's answers a vocabulary is made from: VkKeyScanA(c) and the scan code of a key.
struct LayoutQueries {
  std::function<std::int16_t(char)> vk_key_scan;
  std::function<std::uint32_t(std::uint32_t)> scan_code;
};

// The events of every printable ASCII character the layout can type, in the order the parser
// makes them: modifier presses, the key's press and release, modifier releases.
ItemVocabulary make_item_vocabulary(const LayoutQueries& layout, const ModifierScanCodes& modifiers,
                                    const KeyNameTable& key_names, ScanCodes scan_codes);

enum class ItemKind {
  Text,  // `text` typed character by character (may be empty when keys are held around it)
  Key,   // `key` pressed and released
};

struct BindingItem {
  std::vector<KeyEvent> held;  // presses before the item, released after it in the same order
  ItemKind kind = ItemKind::Text;
  std::string text;
  KeyEvent key;  // the press
};

struct BindingReading {
  std::vector<BindingItem> items;
  std::vector<KeyEvent> held_at_end;  // presses never released (a line ending in "NAME+")
  std::vector<KeyEvent> unread;       // from the first event no item accounts for, to the end
};

BindingReading read_binding(const Binding& binding, const ItemVocabulary& vocabulary);

}  // namespace plectrel
