#include "app/command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "base/nearest_name.hpp"

namespace plectrel {
namespace {

enum class TakesValue { No, Yes };
enum class Repeats { No, Yes };  // whether giving the option twice is a problem

// One line of --help: the option as written, and what it does (continuation lines after '\n').
struct HelpLine {
  std::string_view synopsis;
  std::string_view text;
};

// Applies an option's value (empty for an option without one) to the command line; a value it
// cannot use goes into line.problems.
using ApplyOption = std::function<void(CommandLine& line, const std::string& value)>;

struct OptionRow {
  std::string_view name;
  TakesValue takes_value;
  Repeats repeats;
  ApplyOption apply;
  std::vector<HelpLine> help;
};

struct OutputChoice {
  std::string_view name;
  OutputKind kind;
};

constexpr OutputChoice kOutputChoices[] = {
    {"system", OutputKind::System},
    {"trace", OutputKind::Trace},
    {"text", OutputKind::Text},
    {"chords", OutputKind::Chords},
};

void choose_output(CommandLine& line, const std::string& value) {
  for (const OutputChoice& choice : kOutputChoices) {
    if (value == choice.name) {
      line.output = choice.kind;
      return;
    }
  }
  line.problems.push_back("unknown output \"" + value + "\" (use trace, text, chords or system)");
}

void choose_unicode_input(CommandLine& line, const std::string& value) {
  if (value == "ctrl-shift-u") {
    line.unicode_input = UnicodeInput::CtrlShiftU;
    return;
  }
  line.problems.push_back("unknown Unicode input \"" + value + "\" (use ctrl-shift-u)");
}

void choose_seed(CommandLine& line, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno != 0 || seed > 0xFFFFFFFFull || value[0] == '-') {
    line.problems.push_back("--seed needs a number from 0 to 4294967295, not \"" + value + "\"");
    return;
  }
  line.seed = static_cast<std::uint32_t>(seed);
}

// Seconds, as "0.5" or "2": zero turns the rule off; below a tenth of a second the pause between
// two of the device's packets would count as silence.
void choose_silence_timeout(CommandLine& line, const std::string& value) {
  constexpr double kShortest = 0.1;
  constexpr double kLongest = 60;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(value.c_str(), &end);
  const bool number = !value.empty() && *end == '\0' && errno == 0 && value[0] != '-' &&
                      value[0] != '+' && value.find_first_of("xXnN") == std::string::npos;
  if (!number || (seconds != 0 && (seconds < kShortest || seconds > kLongest))) {
    line.problems.push_back(
        "--silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not \"" + value +
        "\"");
    return;
  }
  line.silence_timeout = std::chrono::milliseconds(std::llround(seconds * 1000));
}

// The modes that print and stop win over the others, so that "--help" always helps.
void choose_mode(CommandLine& line, RunMode mode) {
  const bool informs = line.mode == RunMode::Help || line.mode == RunMode::Version;
  if (!informs || mode == RunMode::Help) line.mode = mode;
}

ApplyOption to_mode(RunMode mode) {
  return [mode](CommandLine& line, const std::string&) { choose_mode(line, mode); };
}

// Every option the driver reads, in the order --help lists them. "-f" is the one single-dash
// option and takes its value only as the next argument.
const std::vector<OptionRow>& option_table() {
  static const std::vector<OptionRow> table = {
      {"-f",
       TakesValue::Yes,
       Repeats::Yes,
       [](CommandLine& line, const std::string& path) { line.keymap_paths.push_back(path); },
       {{"-f KEYMAP",
         "load a keymap file (repeatable; later lines replace earlier ones);\n"
         "without one the default keymap is loaded"}}},
      {"--port",
       TakesValue::Yes,
       Repeats::Yes,
       [](CommandLine& line, const std::string& path) { line.ports.push_back(path); },
       {{"--port PATH",
         "use this serial port instead of searching the default ones\n"
         "(repeatable: the ports are tried in order)"}}},
      {"--replay",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& path) { line.replay_path = path; },
       {{"--replay FILE", "read the device's bytes from FILE (- for standard input)"}}},
      {"--record",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& path) { line.record_path = path; },
       {{"--record FILE", "append every byte read from the device to FILE, for --replay"}}},
      {"--list-ports",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::ListPorts),
       {{"--list-ports",
         "list the serial ports present, with what is known of them,\n"
         "and stop"}}},
      {"--wait",
       TakesValue::No,
       Repeats::Yes,
       [](CommandLine& line, const std::string&) { line.when_absent = WhenAbsent::Wait; },
       {{"--wait",
         "when no port shows the keyboard at start, look again once a\n"
         "second until one does, instead of ending"}}},
      {"--silence-timeout",
       TakesValue::Yes,
       Repeats::No,
       choose_silence_timeout,
       {{"--silence-timeout SECONDS",
         "when the linked keyboard sends nothing for this long (0.5 unless\n"
         "given; 0.1 to 60, 0 never), let go of what it holds and wait"}}},
      {"--output",
       TakesValue::Yes,
       Repeats::No,
       choose_output,
       {{"--output system", "type through the system's input (the default)"},
        {"--output trace", "print each key and mouse event instead of synthesizing it"},
        {"--output text", "print the text the key events type on the US layout instead"},
        {"--output chords",
         "print each chord in keymap notation with what it types\n"
         "(SHIFT 00L0  H) instead"}}},
      {"--tape",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& path) { line.tape_path = path; },
       {{"--tape FILE",
         "also append each chord in keymap notation with what it typed to\n"
         "FILE (- for standard output), a line as each chord is typed,\n"
         "beside the output: watch it with tail -f FILE"}}},
      {"--layout",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& name) { line.layout = name; },
       {{"--layout NAME",
         "type text for this keyboard layout (an XKB name like de or fr;\n"
         "Linux; the default is the one in /etc/default/keyboard, else US)"}}},
      {"--unicode-input",
       TakesValue::Yes,
       Repeats::No,
       choose_unicode_input,
       {{"--unicode-input ctrl-shift-u",
         "type characters the layout has no key for through the GTK/IBus\n"
         "Unicode entry (Linux; without it such keymap lines are rejected)"}}},
      {"--check",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Check),
       {{"--check",
         "load the keymaps, report faulty lines as FILE:LINE: message,\n"
         "and stop"}}},
      {"--dump",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Dump),
       {{"--dump", "print the loaded chord table as a keymap, and stop"}}},
      {"--chart",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& path) { line.chart_path = path; },
       {{"--chart FILE",
         "write a printable chart of the loaded chords to FILE (SVG),\n"
         "and stop"}}},
      {"--chart-compact",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& path) { line.card_path = path; },
       {{"--chart-compact FILE", "write every chord on a one-page card to FILE (SVG), and stop"}}},
      {"--which",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& text) { line.which_text = text; },
       {{"--which TEXT",
         "show the chord that types each character of TEXT (or key,\n"
         "{ENTER}) and how, and stop"}}},
      {"--train",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Train),
       {{"--train",
         "practise the chords: the trainer reads the keyboard (or --replay)\n"
         "and types nothing; its progress is kept per keymap"}}},
      {"--stats",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Stats),
       {{"--stats", "report the trainer's progress with the keymaps, and stop"}}},
      {"--seed",
       TakesValue::Yes,
       Repeats::No,
       choose_seed,
       {{"--seed N", "the trainer's targets from this seed (for the same session again)"}}},
      {"--help",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Help),
       {{"--help", "show this text"}}},
      {"--version",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Version),
       {{"--version", "show the version"}}},
  };
  return table;
}

// Options that cannot apply together: `option` with any of `others`, and why.
struct Conflict {
  std::string_view option;
  std::vector<std::string_view> others;
  std::string_view reason;
};

const std::vector<Conflict>& conflict_table() {
  static const std::vector<Conflict> table = {
      {"--replay", {"--port"}, "a replay reads a file, not a serial port"},
      {"--replay", {"--record"}, "--record records the device; a replay has nothing to record"},
      {"--replay", {"--silence-timeout"}, "a replay reads a file, which never falls silent"},
      {"--list-ports",
       {"--port", "--replay", "--record", "--wait", "--check", "--dump", "--chart",
        "--chart-compact", "--which"},
       "--list-ports only lists the serial ports and stops"},
      {"--wait",
       {"--replay", "--check", "--dump", "--chart", "--chart-compact", "--which"},
       "--wait waits for the device, which only the serial link looks for"},
      {"--check",
       {"--dump", "--chart", "--chart-compact", "--which", "--replay", "--record", "--port"},
       "--check only loads the keymaps and stops"},
      {"--dump",
       {"--chart", "--chart-compact", "--which", "--replay", "--record", "--port"},
       "--dump only loads the keymaps and stops"},
      {"--chart",
       {"--which", "--replay", "--record", "--port"},
       "--chart only loads the keymaps and stops"},
      {"--chart-compact",
       {"--which", "--replay", "--record", "--port"},
       "--chart-compact only loads the keymaps and stops"},
      {"--which", {"--replay", "--record", "--port"}, "--which only loads the keymaps and stops"},
      {"--train",
       {"--check", "--dump", "--chart", "--chart-compact", "--which", "--stats", "--output"},
       "the trainer reads the keyboard itself and types nothing"},
      {"--stats",
       {"--check", "--dump", "--chart", "--chart-compact", "--which", "--replay", "--record",
        "--port"},
       "--stats only loads the keymaps and reports"},
      {"--tape",
       {"--list-ports", "--check", "--dump", "--chart", "--chart-compact", "--which", "--train",
        "--stats"},
       "the tape is written while the driver types"},
  };
  return table;
}

const OptionRow* find_option(std::string_view name) {
  const auto& table = option_table();
  const auto row = std::find_if(table.begin(), table.end(),
                                [name](const OptionRow& option) { return option.name == name; });
  return row == table.end() ? nullptr : &*row;
}

std::string unknown_option(std::string_view name) {
  std::vector<std::string_view> long_names;
  for (const OptionRow& row : option_table()) {
    if (row.name.starts_with("--")) long_names.push_back(row.name);
  }
  // "--DUMP" is nearest to "--dump": case is no part of the likeness.
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const auto nearest = nearest_name(lower, long_names);
  return "unknown option " + std::string(name) + " (did you mean " + std::string(*nearest) +
         "? --help lists the options)";
}

// Why a single-dash argument or a plain word is skipped.
std::string skipped(const std::string& arg) {
  if (arg == "-h") return "ignoring -h: for help, use --help";
  if (arg == "-V") return "ignoring -V: for the version, use --version";
  if (arg.starts_with("-")) return "ignoring " + arg + ": the only single-dash option is -f";
  return "ignoring " + arg + ": a keymap is named with -f " + arg;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine parse() {
    for (next_ = 0; next_ < args_.size();) {
      const std::string& arg = args_[next_++];
      if (arg == "-f") {
        keymap_option();
      } else if (arg.starts_with("--")) {
        long_option(arg);
      } else {
        line_.warnings.push_back(skipped(arg));
      }
    }
    if (line_.mode != RunMode::Help && line_.mode != RunMode::Version) check_conflicts();
    return std::move(line_);
  }

 private:
  // "-f PATH" as of old: a trailing "-f" does nothing.
  void keymap_option() {
    if (next_ == args_.size()) {
      line_.warnings.push_back("ignoring -f at the end: it names no keymap");
      return;
    }
    apply(*find_option("-f"), args_[next_++]);
  }

  void long_option(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionRow* row = find_option(name);
    if (row == nullptr) {
      line_.problems.push_back(unknown_option(name));
      // A plain word after it is most likely its value ("--ouptut trace"), not a stray word.
      if (equals == std::string::npos && next_ < args_.size() && !args_[next_].starts_with("-")) {
        ++next_;
      }
      return;
    }
    if (row->takes_value == TakesValue::No) {
      if (equals != std::string::npos)
        line_.problems.push_back(name + " takes no value");
      else
        apply(*row, {});
      return;
    }
    if (equals != std::string::npos) {
      const std::string value = arg.substr(equals + 1);
      if (value.empty())
        line_.problems.push_back(name + " needs a value");
      else
        apply(*row, value);
      return;
    }
    if (next_ == args_.size()) {
      line_.problems.push_back(name + " needs a value");
      return;
    }
    apply(*row, args_[next_++]);
  }

  void apply(const OptionRow& row, const std::string& value) {
    if (row.repeats == Repeats::No && was_given(row.name)) {
      line_.problems.push_back(std::string(row.name) + " given twice");
      return;
    }
    given_.push_back(row.name);
    row.apply(line_, value);
  }

  bool was_given(std::string_view name) const {
    return std::find(given_.begin(), given_.end(), name) != given_.end();
  }

  void check_conflicts() {
    // Standard output carries the data asked for: it cannot hold the tape and another output.
    if (line_.tape_path == "-" && line_.output != OutputKind::System) {
      line_.problems.push_back(
          "--tape - and --output cannot go together unless the output is system: both would "
          "write standard output (give --tape a file)");
    }
    for (const Conflict& conflict : conflict_table()) {
      if (!was_given(conflict.option)) continue;
      for (const std::string_view other : conflict.others) {
        if (!was_given(other)) continue;
        line_.problems.push_back(std::string(conflict.option) + " and " + std::string(other) +
                                 " cannot go together: " + std::string(conflict.reason));
      }
    }
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  CommandLine line_;
  std::vector<std::string_view> given_;  // options applied, in order
};

constexpr std::size_t kHelpColumn = 20;

void append_help_line(std::string& text, const HelpLine& help) {
  std::string synopsis = "  " + std::string(help.synopsis);
  synopsis.resize(std::max(kHelpColumn, synopsis.size() + 1), ' ');
  text += synopsis;
  for (const char c : help.text) {
    text += c;
    if (c == '\n') text += std::string(kHelpColumn, ' ');
  }
  text += '\n';
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  return Parser(args).parse();
}

std::string usage_text() {
  std::string text =
      "Usage: plectrel [-f KEYMAP]... [options]\n"
      "\n"
      "Reads the chord keyboard on a serial port and types its chords as key presses.\n"
      "Options with a value may also be written --name=value.\n"
      "\n";
  for (const OptionRow& row : option_table()) {
    for (const HelpLine& help : row.help) append_help_line(text, help);
  }
  text += "\nOn Linux, SIGHUP makes the running driver read its keymap files again.\n";
  return text;
}

}  // namespace plectrel
