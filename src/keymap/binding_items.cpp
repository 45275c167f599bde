#include "keymap/binding_items.hpp"

#include <optional>

#include <span>
#include "base/utf8.hpp"
#include "keymap/stroke_events.hpp"

namespace plectrel {
namespace {

std::vector<KeyEvent> character_events(const KeyStroke& stroke, const LayoutQueries& layout,
                                       const ModifierScanCodes& modifiers) {
  return key_stroke_events(stroke, modifiers, [&](std::uint8_t key) {
    return static_cast<std::int32_t>(layout.scan_code(key));
  });
}

class BindingReader {
 public:
  BindingReader(std::span<const KeyEvent> events, const ItemVocabulary& vocabulary)
      : events_(events), vocabulary_(vocabulary) {}

  BindingReading read() {
    BindingReading reading;
    while (at_ < events_.size()) {
      if (!read_segment(reading)) break;
    }
    return reading;
  }

 private:
  // Held presses, then one complete item with the releases of the held presses after it; or
  // held presses up to the end. False when the events do not fit (then `unread` is set).
  bool read_segment(BindingReading& reading) {
    const std::size_t start = at_;
    BindingItem item;
    while (at_ < events_.size()) {
      if (!item.held.empty() && releases_follow(item.held)) {
        reading.items.push_back(std::move(item));  // an empty text item
        return true;
      }
      if (read_item(item)) {
        if (!item.held.empty() && !releases_follow(item.held)) return give_up(start, reading);
        reading.items.push_back(std::move(item));
        return true;
      }
      if (!holdable_press(events_[at_])) return give_up(start, reading);
      item.held.push_back(events_[at_++]);
    }
    reading.held_at_end = std::move(item.held);
    return true;
  }

  bool give_up(std::size_t start, BindingReading& reading) {
    reading.unread.assign(events_.begin() + static_cast<std::ptrdiff_t>(start), events_.end());
    at_ = events_.size();
    return false;
  }

  // A run of text characters or one key pressed and released, at the cursor.
  bool read_item(BindingItem& item) {
    for (;;) {
      if (const TextCharacter* character = character_at(at_)) {
        item.text += character->character;
        at_ += character->events.size();
      } else if (unicode_character_at(at_)) {
        item.text += utf8_encode(events_[at_].character);
        at_ += 2;
      } else {
        break;
      }
    }
    if (!item.text.empty()) {
      item.kind = ItemKind::Text;
      return true;
    }
    if (at_ + 1 < events_.size() && !events_[at_].is_release() &&
        same(events_[at_ + 1], key_release(events_[at_].key_code, events_[at_].scan_code))) {
      item.kind = ItemKind::Key;
      item.key = events_[at_];
      at_ += 2;
      return true;
    }
    return false;
  }

  // A character typed without a key: its press and release.
  bool unicode_character_at(std::size_t at) const {
    return at + 1 < events_.size() && events_[at].is_unicode() && !events_[at].is_release() &&
           events_[at + 1] == unicode_release(events_[at].character);
  }

  // Steps over the releases of `held`, in order, when they stand at the cursor.
  bool releases_follow(const std::vector<KeyEvent>& held) {
    if (events_.size() - at_ < held.size()) return false;
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (!same(events_[at_ + i], key_release(held[i].key_code, held[i].scan_code))) return false;
    }
    at_ += held.size();
    return true;
  }

  const TextCharacter* character_at(std::size_t at) const {
    for (const TextCharacter& character : vocabulary_.characters) {
      if (events_.size() - at < character.events.size()) continue;
      bool all_same = true;
      for (std::size_t i = 0; i < character.events.size() && all_same; ++i) {
        all_same = same(events_[at + i], character.events[i]);
      }
      if (all_same) return &character;
    }
    return nullptr;
  }

  // Only a key-name item ended by "+" leaves a press without its release.
  bool holdable_press(const KeyEvent& event) const {
    if (event.is_release() || vocabulary_.key_names == nullptr) return false;
    for (const KeyNameRow& row : vocabulary_.key_names->rows()) {
      if (same(event, key_press(row.key_code, row.scan_code))) return true;
    }
    return false;
  }

  bool same(const KeyEvent& a, const KeyEvent& b) const {
    if (a.key_code != b.key_code) return false;
    return vocabulary_.scan_codes == ScanCodes::Ignored || a.scan_code == b.scan_code;
  }

  std::span<const KeyEvent> events_;
  const ItemVocabulary& vocabulary_;
  std::size_t at_ = 0;
};

}  // namespace

ItemVocabulary make_item_vocabulary(const LayoutQueries& layout, const ModifierScanCodes& modifiers,
                                    const KeyNameTable& key_names, ScanCodes scan_codes) {
  ItemVocabulary vocabulary;
  vocabulary.key_names = &key_names;
  vocabulary.scan_codes = scan_codes;
  for (char c = ' '; c <= '~'; ++c) {
    const CharacterTyping typing = typing_of_key_scan(layout.vk_key_scan(c));
    if (typing.way != TypingWay::Keys) continue;
    vocabulary.characters.push_back({c, character_events(typing.strokes[0], layout, modifiers)});
  }
  return vocabulary;
}

BindingReading read_binding(const Binding& binding, const ItemVocabulary& vocabulary) {
  return BindingReader(binding.events, vocabulary).read();
}

}  // namespace plectrel
