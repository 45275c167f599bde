#include "app/output_paths.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/file_path.hpp"

namespace plectrel {
namespace {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;  // a file that does not exist yet is nobody's keymap
  return std::filesystem::equivalent(file_path(a), file_path(b), error) && !error;
}

}  // namespace

std::vector<std::string> outputs_that_are_keymaps(const CommandLine& line,
                                                  const std::string& default_keymap_path) {
  const std::vector<std::string> defaults{default_keymap_path};
  const auto& keymaps = line.keymap_paths.empty() ? defaults : line.keymap_paths;
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
      {"--record", &line.record_path},
      {"--chart", &line.chart_path},
      {"--chart-compact", &line.card_path},
      {"--tape", &line.tape_path},
  };
  std::vector<std::string> problems;
  for (const auto& [option, path] : outputs) {
    if (!*path || **path == "-") continue;  // "-" is standard output
    for (const auto& keymap : keymaps) {
      if (!same_file(**path, keymap)) continue;
      problems.push_back(std::string(option) + " " + **path + " is the keymap " + keymap +
                         ": it would be overwritten; name another file");
      break;
    }
  }
  return problems;
}

}  // namespace plectrel
