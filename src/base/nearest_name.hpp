#pragma once
// The known name nearest to a mistyped one, for "did you mean" hints: the command line's options
// and the keymap's key names both use it.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plectrel {

// Edits (insert, delete, replace, or swap of two neighbours) that turn `a` into `b`; a swapped
// pair counts as one, since it is the commonest typing slip ("--ouptut").
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate with the fewest edits from `word` (the first of equals), or nothing when no
// candidate is given.
std::optional<std::string_view> nearest_name(std::string_view word,
                                             std::span<const std::string_view> candidates);

// The nearest candidate when it is near enough to be what was meant: at most one edit in two
// characters of `word`. A hint further off would mislead more than help.
std::optional<std::string_view> likely_meant(std::string_view word,
                                             std::span<const std::string_view> candidates);

}  // namespace plectrel
