/*
 * Finds outputs named on the command line that are also files the driver reads. One function lists
 * the outputs, another the inputs, each with a label for the message, and the last compares every
 * output with the inputs until one matches.
 */
#include "app/output_paths.hpp"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/file_path.hpp"

namespace plectrel {
namespace {

bool same_file(const std::string& a, const std::string& b) {
  // Passing an error code makes the comparison report a failure through it instead of throwing.
  std::error_code error;  // a file that does not exist yet is nobody's input
  return std::filesystem::equivalent(file_path(a), file_path(b), error) && !error;
}

}  // namespace

std::vector<OutputFile> output_files(const CommandLine& line) {
  // Pointers to the options avoid copies and keep an unset option distinguishable; they are valid
  // as long as `line` is.
  const std::pair<const char*, const std::optional<std::string>*> options[] = {
      {"--record", &line.record_path},
      {"--chart", &line.chart_path},
      {"--chart-compact", &line.card_path},
      {"--tape", &line.tape_path},
  };
  std::vector<OutputFile> outputs;
  for (const auto& [option, path] : options) {
    if (*path && **path != "-") outputs.push_back({option, **path});
  }
  return outputs;
}

std::vector<InputFile> input_files(const CommandLine& line, const std::string& default_keymap_path,
                                   const std::vector<std::string>& default_ports) {
  std::vector<InputFile> inputs;
  for (const auto& keymap : line.keymap_paths) inputs.push_back({"the keymap", keymap});
  inputs.push_back({"the default keymap", default_keymap_path});
  // A replay takes the place of the ports, so none are listed, even when it comes from "-".
  if (line.replay_path) {
    if (*line.replay_path != "-") inputs.push_back({"the replay", *line.replay_path});
    return inputs;
  }
  // Named ports replace the default list as a whole; they are not added to it.
  for (const auto& port : line.ports.empty() ? default_ports : line.ports) {
    inputs.push_back({"the port", port});
  }
  return inputs;
}

std::vector<std::string> outputs_that_are_inputs(const std::vector<OutputFile>& outputs,
                                                 const std::vector<InputFile>& inputs) {
  std::vector<std::string> problems;
  for (const auto& output : outputs) {
    for (const auto& input : inputs) {
      if (!same_file(output.path, input.path)) continue;
      problems.push_back(output.option + " " + output.path + " is " + input.what + " " +
                         input.path + ": it would be overwritten; name another file");
      // One problem per output is enough. Inputs are tried in list order, so a file that is both a
      // named keymap and the default one is reported as "the keymap".
      break;
    }
  }
  return problems;
}

}  // namespace plectrel
