#include "base/nearest_name.hpp"

#include <algorithm>
#include <vector>

namespace plectrel {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Rows of the distance table for the prefixes of `a` of length i-2, i-1 and i.
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> before_previous(width), previous(width), current(width);
  for (std::size_t j = 0; j < width; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j < width; ++j) {
      const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before_previous[j - 2] + 1);
      }
    }
    before_previous.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

std::optional<std::string_view> nearest_name(std::string_view word,
                                             std::span<const std::string_view> candidates) {
  std::optional<std::string_view> nearest;
  std::size_t fewest = 0;
  for (const std::string_view candidate : candidates) {
    const std::size_t distance = edit_distance(word, candidate);
    if (!nearest || distance < fewest) {
      nearest = candidate;
      fewest = distance;
    }
  }
  return nearest;
}

std::optional<std::string_view> likely_meant(std::string_view word,
                                             std::span<const std::string_view> candidates) {
  const auto nearest = nearest_name(word, candidates);
  if (!nearest || edit_distance(word, *nearest) > std::max<std::size_t>(1, word.size() / 2)) {
    return std::nullopt;
  }
  return nearest;
}

}  // namespace plectrel
