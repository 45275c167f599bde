#pragma once
// A count with its noun, in the number it takes: "1 line", "2 lines", "0 lines", "1 try".
#include <string>
#include <string_view>

namespace plectrel {

// `plural` is the noun's plural form where it is not `singular` with an "s" ("try", "tries").
inline std::string counted(long long count, std::string_view singular,
                           std::string_view plural = {}) {
  std::string text = std::to_string(count) + " ";
  if (count == 1) return text.append(singular);
  if (!plural.empty()) return text.append(plural);
  return text.append(singular).append("s");
}

}  // namespace plectrel
