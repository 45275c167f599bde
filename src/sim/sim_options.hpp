#pragma once
// The simulator's command line.
#include <optional>
#include <string>
#include <vector>

namespace plectrel::sim {

struct SimOptions {
  std::vector<std::string> keymap_paths;   // -f, for type steps
  std::optional<std::string> script_path;  // none or "-": standard input
  std::optional<std::string> out_path;     // none: a pseudo-terminal; "-": standard output
  std::optional<std::string> link_path;    // a symbolic link to the pseudo-terminal
  bool fast = false;
  bool stay = false;
  bool check = false;
  bool help = false;
  bool version = false;
  std::optional<int> timeout_seconds;  // for a reader to open the pseudo-terminal
  std::vector<std::string> problems;
};

// `args` excludes the program name.
SimOptions parse_sim_options(const std::vector<std::string>& args);

std::string sim_usage_text();

}  // namespace plectrel::sim
