#include "app/command_line.hpp"

#include <functional>
#include <map>

namespace plectrel {
namespace {

std::optional<OutputKind> output_kind_named(const std::string& name) {
  if (name == "trace") return OutputKind::Trace;
  if (name == "text") return OutputKind::Text;
  if (name == "chords") return OutputKind::Chords;
  if (name == "system") return OutputKind::System;
  return std::nullopt;
}

// Options that take the next argument as their value.
using ValueOption = std::function<void(CommandLine&, const std::string&)>;

const std::map<std::string, ValueOption>& value_options() {
  static const std::map<std::string, ValueOption> options = {
      {"-f", [](CommandLine& c, const std::string& v) { c.keymap_paths.push_back(v); }},
      {"--output",
       [](CommandLine& c, const std::string& v) {
         if (auto kind = output_kind_named(v)) {
           c.output = *kind;
         } else {
           c.problems.push_back("unknown output \"" + v + "\" (use trace, text, chords or system)");
         }
       }},
      {"--replay", [](CommandLine& c, const std::string& v) { c.replay_path = v; }},
      {"--port", [](CommandLine& c, const std::string& v) { c.ports.push_back(v); }},
      {"--record", [](CommandLine& c, const std::string& v) { c.record_path = v; }},
      {"--layout", [](CommandLine& c, const std::string& v) { c.layout = v; }},
      {"--chart", [](CommandLine& c, const std::string& v) { c.chart_path = v; }},
      {"--which", [](CommandLine& c, const std::string& v) { c.which_text = v; }},
  };
  return options;
}

const std::map<std::string, RunMode>& mode_options() {
  static const std::map<std::string, RunMode> options = {{"--check", RunMode::Check},
                                                         {"--dump", RunMode::Dump},
                                                         {"--help", RunMode::Help},
                                                         {"--version", RunMode::Version}};
  return options;
}

// When several modes are given, the higher one wins wherever it stands; of equals, the last.
int mode_rank(RunMode mode) {
  switch (mode) {
    case RunMode::Drive:
      return 0;
    case RunMode::Check:
      return 1;
    case RunMode::Dump:
      return 2;
    case RunMode::Help:
    case RunMode::Version:
      return 3;
  }
  return 0;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (auto mode = mode_options().find(arg); mode != mode_options().end()) {
      // --help and --version win over --dump, and --dump over --check.
      if (mode_rank(mode->second) >= mode_rank(line.mode)) line.mode = mode->second;
      continue;
    }
    auto option = value_options().find(arg);
    if (option == value_options().end()) continue;  // not ours: ignored
    if (i + 1 == args.size()) {
      // A trailing "-f" does nothing; the other options need their value.
      if (arg != "-f") line.problems.push_back(arg + " needs a value");
      continue;
    }
    option->second(line, args[++i]);
  }
  if (line.record_path && line.replay_path) {
    line.problems.push_back("--record records the device; a replay has nothing to record");
  }
  return line;
}

std::string usage_text() {
  return "Usage: plectrel [-f KEYMAP]... [options]\n"
         "\n"
         "Reads the chord keyboard on a serial port and types its chords as key presses.\n"
         "\n"
         "  -f KEYMAP         load a keymap file (repeatable; later lines replace earlier ones);\n"
         "                    without one the default keymap is loaded\n"
         "  --port PATH       use this serial port instead of searching the default ones\n"
         "  --replay FILE     read the device's bytes from FILE (- for standard input)\n"
         "  --record FILE     append every byte read from the device to FILE, for --replay\n"
         "  --output trace    print each key and mouse event instead of synthesizing it\n"
         "  --output text     print the text the key events type on the US layout instead\n"
         "  --output chords   print each chord in keymap notation with what it types\n"
         "                    (SHIFT 00L0  H) instead\n"
         "  --layout NAME     type text for this keyboard layout (an XKB name like de or fr;\n"
         "                    Linux; the default is US)\n"
         "  --check           load the keymaps, report faulty lines, and stop\n"
         "  --dump            print the loaded chord table as a keymap, and stop (the\n"
         "                    start-up messages then go to standard error)\n"
         "  --chart FILE      write a printable chart of the loaded chords to FILE (SVG),\n"
         "                    and stop\n"
         "  --which TEXT      show the chord that types each character of TEXT (or key,\n"
         "                    {ENTER}) and how, and stop\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "On Linux, SIGHUP makes the running driver read its keymap files again.\n";
}

}  // namespace plectrel
