#pragma once
// What the chord chart calls a key: "Enter", "F5", "PgUp", "←", and for the keys that type a
// character on the US layout, the character on the key cap ("C", "7", "=").
#include <cstdint>
#include <string>

namespace plectrel {

std::string key_caption(std::int32_t virtual_key);

}  // namespace plectrel
