#include "platform/linux/keyboard_settings.hpp"

#include <fstream>
#include <string_view>

namespace plectrel {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The value of a shell assignment, its quotes taken off.
std::string unquoted(std::string_view value) {
  value = trimmed(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string first_of_list(const std::string& list) {
  return std::string(trimmed(std::string_view(list).substr(0, list.find(','))));
}

}  // namespace

std::optional<std::string> layout_from_keyboard_settings(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::string layouts, variants, line;
  while (std::getline(file, line)) {
    std::string_view text = trimmed(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.starts_with("export ")) text = trimmed(text.substr(7));
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = text.substr(0, equals);
    if (name == "XKBLAYOUT") layouts = unquoted(text.substr(equals + 1));
    if (name == "XKBVARIANT") variants = unquoted(text.substr(equals + 1));
  }
  const std::string layout = first_of_list(layouts);
  if (layout.empty()) return std::nullopt;
  const std::string variant = first_of_list(variants);
  return variant.empty() ? layout : layout + "(" + variant + ")";
}

}  // namespace plectrel
