#pragma once
// What a key press types on the US layout, as the text outputs show it: a character (Shift and
// CapsLock applied) or a key by its keymap name, with the modifiers held at that moment. The
// modifier keys themselves and all releases type nothing; CapsLock is a key of its own that also
// turns the capital letters round for what follows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input_sink.hpp"

namespace plectrel {

enum class TypedKind { Character, Key };

struct TypedKey {
  TypedKind kind = TypedKind::Character;
  char character = 0;  // for a character
  std::string name;    // for a key: ENTER, F10, C (a character's key, upper case), 0x5b
  bool shift = false;
  bool control = false;
  bool alt = false;
};

class KeyTyping {
 public:
  KeyTyping();

  // The key event's effect; nothing for a release or a modifier key.
  std::optional<TypedKey> key_event(std::uint8_t virtual_key, KeyDirection direction);

  // No modifier held, CapsLock off: as at the start.
  void start_afresh() { shift_ = control_ = alt_ = caps_lock_ = false; }

 private:
  char character_of(std::uint8_t virtual_key) const;
  std::string name_of(std::uint8_t virtual_key) const;

  std::array<char, 256> plain_{};    // what each key types without Shift
  std::array<char, 256> shifted_{};  // and with it
  std::array<std::string, 256> names_;
  bool shift_ = false;
  bool control_ = false;
  bool alt_ = false;
  bool caps_lock_ = false;
};

}  // namespace plectrel
