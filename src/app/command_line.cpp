/*
 * Turns the program's arguments into a CommandLine and builds the --help text, both from one table
 * of options. Parser walks the arguments once, looks up the table row for each long option or -f,
 * and lets the row's function write its value into the CommandLine. Faults do not stop the walk:
 * they gather as sentences in `problems`, and skipped arguments in `warnings`, so one run can
 * report several. Clashes between options are looked for only after the walk, because they must
 * not depend on the order of the arguments. Last of all, a mode may be derived from values such as
 * a chart or replay path.
 */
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
  // Its length decides the layout in append_help_line: with the two leading spaces, 18 characters
  // or more put the text on the lines below.
  std::string_view synopsis;
  std::string_view text;
};

// Applies an option's value (empty for an option without one) to the command line; a value it
// cannot use goes into line.problems.
using ApplyOption = std::function<void(CommandLine& line, const std::string& value)>;

// The systems that have an option: the XKB layout and the GTK Unicode entry are Linux's.
enum class OnlyOn { Any, Linux, Windows };

// One option with its parsing and its help together, so that a new row is both read and listed.
// The views point at string literals, which last as long as the program; Parser relies on that
// when it keeps names.
struct OptionRow {
  std::string_view name;
  TakesValue takes_value;
  Repeats repeats;
  ApplyOption apply;
  // One entry for each form worth its own paragraph: --output has four, one per output kind.
  std::vector<HelpLine> help;
  OnlyOn only_on = OnlyOn::Any;
};

// Decides both whether an option is accepted and whether the help and the spelling suggestion
// mention it.
bool has_option(OperatingSystem system, const OptionRow& row) {
  switch (row.only_on) {
    case OnlyOn::Linux:
      return system == OperatingSystem::Linux;
    case OnlyOn::Windows:
      return system == OperatingSystem::Windows;
    case OnlyOn::Any:
      break;
  }
  return true;
}

// Meant for a row bound to one system: Any would come out as "Windows". The caller asks only after
// has_option said no, which it never does for Any.
std::string_view system_name(OnlyOn system) {
  return system == OnlyOn::Linux ? "Linux" : "Windows";
}

struct OutputChoice {
  std::string_view name;
  OutputKind kind;
};

// The names are also written out by hand in choose_output's message and in the help lines of
// --output, so a new kind has to be added in all three places.
constexpr OutputChoice kOutputChoices[] = {
    {"system", OutputKind::System},
    {"trace", OutputKind::Trace},
    {"text", OutputKind::Text},
    {"chords", OutputKind::Chords},
};

// The match is exact, case included. An unknown name leaves the output chosen so far as it was and
// adds only a problem.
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
  // strtoull sets errno when the number overflows but never clears it, so a value left by an
  // earlier call would make a good seed look bad.
  errno = 0;
  const unsigned long long seed = std::strtoull(value.c_str(), &end, 10);
  // Each test covers something strtoull lets through: empty text reads as 0, "12x" stops at the x,
  // and a minus is negated in unsigned arithmetic, so "-18446744073709551615" would come out as 1
  // with no error.
  if (value.empty() || *end != '\0' || errno != 0 || seed > 0xFFFFFFFFull || value[0] == '-') {
    line.problems.push_back("--seed needs a number from 0 to 4294967295, not \"" + value + "\"");
    return;
  }
  line.seed = static_cast<std::uint32_t>(seed);
}

// A whole number from `low` to `high`, or nothing (and a problem naming the range).
std::optional<std::int32_t> number_in_range(CommandLine& line, std::string_view option,
                                            const std::string& value, std::int32_t low,
                                            std::int32_t high, std::string_view unit) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value.c_str(), &end, 10);
  // strtol would also take leading spaces and a sign, so " 50" and "+50" are turned down here by
  // allowing digits alone.
  const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  // errno catches a number too long for `long`, and the bounds catch the rest. They are 32-bit
  // values themselves, so the cast below cannot lose anything.
  if (!digits || *end != '\0' || errno != 0 || number < low || number > high) {
    line.problems.push_back(std::string(option) + " needs " + std::string(unit) + " from " +
                            std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                            value + "\"");
    return std::nullopt;
  }
  return static_cast<std::int32_t>(number);
}

// The device sends about 48 packets a second; the driver counts time in packets.
constexpr std::int32_t kPacketsPerSecond = 48;

// Adding half the divisor rounds to the nearest packet instead of down: 313 ms gives (15024 + 500)
// / 1000 = 15, and 21 ms gives (1008 + 500) / 1000 = 1. The lowest delay, 50 ms, becomes 2 packets
// and the lowest interval, 20 ms, becomes 1, so neither reaches zero. The highest input, 2000 ms,
// stays far below the 32-bit limit.
std::int32_t packets_of_milliseconds(std::int32_t milliseconds) {
  return (milliseconds * kPacketsPerSecond + 500) / 1000;
}

// An option in milliseconds, kept as the nearest number of packets.
ApplyOption to_packets(std::string_view option, std::int32_t low, std::int32_t high,
                       std::int32_t RepeatTiming::*field) {
  // The function outlives this call inside the static option table, so it captures copies. The
  // copied `option` is still only a view, which is why callers pass a literal.
  return [=](CommandLine& line, const std::string& value) {
    // number_in_range has already noted the problem when it returns nothing; the field then keeps
    // the value it had.
    if (const auto ms = number_in_range(line, option, value, low, high, "milliseconds")) {
      line.driver_settings.repeat.*field = packets_of_milliseconds(*ms);
    }
  };
}

void choose_pointer_speed(CommandLine& line, const std::string& value) {
  // The percentage is stored as given, not as a factor: 100 leaves the motion unscaled.
  if (const auto percent =
          number_in_range(line, "--pointer-speed", value, 10, 1000, "a percentage")) {
    line.driver_settings.pointer_speed_percent = *percent;
  }
}

// Seconds, as "0.5" or "2": zero turns the rule off; below a tenth of a second the pause between
// two of the device's packets would count as silence.
void choose_silence_timeout(CommandLine& line, const std::string& value) {
  constexpr double kShortest = 0.1;
  constexpr double kLongest = 60;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(value.c_str(), &end);
  // strtod reads more than plain decimals. Barring x and n in either case shuts out hexadecimal
  // such as "0x1" as well as "inf" and "nan", which both contain an n; without that, NaN would
  // slip past the range test below because its comparisons are false. An exponent is still
  // accepted: "1e1" is ten seconds.
  const bool number = !value.empty() && *end == '\0' && errno == 0 && value[0] != '-' &&
                      value[0] != '+' && value.find_first_of("xXnN") == std::string::npos;
  // Zero is let through before the range is looked at, so "0" is accepted while "0.05" is a
  // problem.
  if (!number || (seconds != 0 && (seconds < kShortest || seconds > kLongest))) {
    line.problems.push_back(
        "--silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not \"" + value +
        "\"");
    return;
  }
  // Rounded, not cut, because most decimal fractions have no exact double and could land just
  // under the whole millisecond. "0.5" becomes 500.
  line.silence_timeout = std::chrono::milliseconds(std::llround(seconds * 1000));
}

// The modes that print and stop win over the others, so that "--help" always helps.
void choose_mode(CommandLine& line, RunMode mode) {
  // Once Help or Version is chosen, only Help can replace it, so --help and --version together
  // give Help in either order. Between other modes the later one wins here; a pair that must not
  // be combined is caught by check_conflicts, which goes by the names given and not by the mode.
  const bool informs = line.mode == RunMode::Help || line.mode == RunMode::Version;
  if (!informs || mode == RunMode::Help) line.mode = mode;
}

// Rows without a value receive an empty string, which is ignored here.
ApplyOption to_mode(RunMode mode) {
  return [mode](CommandLine& line, const std::string&) { choose_mode(line, mode); };
}

// Every option the driver reads, in the order --help lists them. "-f" is the one single-dash
// option and takes its value only as the next argument.
const std::vector<OptionRow>& option_table() {
  // Built on the first call and never changed afterwards. find_option hands out pointers to its
  // rows, which would dangle if the vector grew or were built anew for each call.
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
      {"--list-keys",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::ListKeys),
       {{"--list-keys",
         "list the key names a keymap may use, with their codes and\n"
         "whether this system can send them, and stop"}}},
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
         "also append each chord in keymap notation with what it typed\n"
         "to FILE (- for standard output), a line as each chord is typed,\n"
         "beside the output: watch it with tail -f FILE"}}},
      {"--repeat-delay",
       TakesValue::Yes,
       Repeats::No,
       to_packets("--repeat-delay", 50, 2000, &RepeatTiming::delay),
       {{"--repeat-delay MS",
         "how long a chord tapped and pressed again is held before it\n"
         "repeats (50 to 2000; default 313, the keyboard's 15 packets)"}}},
      {"--repeat-interval",
       TakesValue::Yes,
       Repeats::No,
       to_packets("--repeat-interval", 20, 1000, &RepeatTiming::interval),
       {{"--repeat-interval MS",
         "the time between two repeats (20 to 1000; default 21, every\n"
         "packet)"}}},
      {"--repeat-window",
       TakesValue::Yes,
       Repeats::No,
       to_packets("--repeat-window", 0, 2000, &RepeatTiming::window),
       {{"--repeat-window MS",
         "a chord repeats when pressed again within this time after it\n"
         "was typed, and held (0 to 2000, 0: never; default 396, 19\n"
         "packets)"}}},
      {"--pointer-speed",
       TakesValue::Yes,
       Repeats::No,
       choose_pointer_speed,
       {{"--pointer-speed PERCENT",
         "scale the pointer's motion in mouse mode (10 to 1000;\n"
         "default 100)"}}},
      {"--layout",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& name) { line.layout = name; },
       {{"--layout NAME",
         "type text for this keyboard layout (an XKB name like de or fr;\n"
         "the default is the one in /etc/default/keyboard, else US)"}},
       OnlyOn::Linux},
      {"--unicode-input",
       TakesValue::Yes,
       Repeats::No,
       choose_unicode_input,
       {{"--unicode-input ctrl-shift-u",
         "type characters the layout has no key for through the GTK/IBus\n"
         "Unicode entry (without it such keymap lines are rejected)"}},
       OnlyOn::Linux},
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
      {"--train-text",
       TakesValue::Yes,
       Repeats::No,
       [](CommandLine& line, const std::string& path) {
         line.train_text_path = path;
         // Only "--train-text" is noted as given, not "--train", so the conflict table needs a row
         // of its own for it. Going through choose_mode also keeps an earlier --help in force.
         choose_mode(line, RunMode::Train);
       },
       {{"--train-text FILE",
         "the trainer drills the words of FILE, in order, then those with\n"
         "the weakest chords more often (implies --train)"}}},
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
      {"--reload",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Reload),
       {{"--reload",
         "make the plectrel running in this session read its keymap files\n"
         "again (all or nothing: on any fault it keeps the keymap it has)"}},
       OnlyOn::Windows},
      {"--quit",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Quit),
       {{"--quit",
         "stop the plectrel running in this session (it lets go of the keys\n"
         "it holds first), and wait until it has ended"}},
       OnlyOn::Windows},
      {"--help",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Help),
       {{"-h, --help", "show this text"}}},
      {"--version",
       TakesValue::No,
       Repeats::Yes,
       to_mode(RunMode::Version),
       {{"-V, --version", "show the version"}}},
  };
  return table;
}

// Options that cannot apply together: `option` with any of `others`, and why.
struct Conflict {
  // The names here and in `others` must be spelled as in the option table: Parser compares text,
  // and a name that matches no row would simply never conflict.
  std::string_view option;
  std::vector<std::string_view> others;
  std::string_view reason;
};

// Each pair stands under one of its two options only. The check does not depend on the order of
// the arguments, so one entry is enough, and listing a pair from both sides would report it twice.
const std::vector<Conflict>& conflict_table() {
  static const std::vector<Conflict> table = {
      {"--replay", {"--port"}, "a replay reads a file, not a serial port"},
      {"--replay", {"--record"}, "--record records the device; a replay has nothing to record"},
      {"--replay", {"--silence-timeout"}, "a replay reads a file, which never falls silent"},
      {"--list-ports",
       {"--port", "--replay", "--record", "--wait", "--check", "--dump", "--chart",
        "--chart-compact", "--which", "--train", "--train-text", "--stats"},
       "--list-ports only lists the serial ports and stops"},
      {"--list-keys",
       {"--list-ports", "--port", "--replay", "--record", "--wait", "--check", "--dump", "--chart",
        "--chart-compact", "--which", "--train", "--train-text", "--stats", "--tape", "--reload",
        "--quit"},
       "--list-keys only lists the key names and stops"},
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
      {"--train-text",
       {"--check", "--dump", "--chart", "--chart-compact", "--which", "--stats", "--output",
        "--tape"},
       "the trainer reads the keyboard itself and types nothing"},
      {"--stats",
       {"--check", "--dump", "--chart", "--chart-compact", "--which", "--replay", "--record",
        "--port"},
       "--stats only loads the keymaps and reports"},
      {"--reload",
       {"--quit", "--port", "--replay", "--record", "--list-ports", "--wait", "--check", "--dump",
        "--chart", "--chart-compact", "--which", "--train", "--train-text", "--stats"},
       "--reload only asks the running plectrel to read its keymaps again"},
      {"--quit",
       {"--port", "--replay", "--record", "--list-ports", "--wait", "--check", "--dump", "--chart",
        "--chart-compact", "--which", "--train", "--train-text", "--stats"},
       "--quit only asks the running plectrel to stop"},
      {"--tape",
       {"--list-ports", "--check", "--dump", "--chart", "--chart-compact", "--which", "--train",
        "--stats"},
       "the tape is written while the driver types"},
  };
  return table;
}

// Finds rows of every system, so that the caller can tell an option of another system from a
// misspelt one. The name must match exactly, case included; null means no row has it. -h and -V
// have no row under those names and are handled in Parser::parse.
const OptionRow* find_option(std::string_view name) {
  const auto& table = option_table();
  const auto row = std::find_if(table.begin(), table.end(),
                                [name](const OptionRow& option) { return option.name == name; });
  return row == table.end() ? nullptr : &*row;
}

std::string unknown_option(std::string_view name, OperatingSystem system) {
  std::vector<std::string_view> long_names;
  for (const OptionRow& row : option_table()) {
    // Suggests only what would work here: -f is no likely correction of a long option, and an
    // option this system lacks would lead to a second error.
    if (row.name.starts_with("--") && has_option(system, row)) long_names.push_back(row.name);
  }
  // "--DUMP" is nearest to "--dump": case is no part of the likeness.
  std::string lower(name);
  // Lowers ASCII letters by hand, so the locale has no say and other bytes pass unchanged. The
  // message still quotes the name as it was typed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  const auto nearest = nearest_name(lower, long_names);
  return "unknown option " + std::string(name) + " (did you mean " + std::string(*nearest) +
         "? --help lists the options)";
}

// Why a single-dash argument or a plain word is skipped.
std::string skipped(const std::string& arg) {
  // A value glued to its option, such as "-fmy.keymap", ends up here too, since -f is recognized
  // only as an argument by itself.
  if (arg.starts_with("-")) {
    return "ignoring " + arg + ": the only single-dash options are -f, -h and -V";
  }
  return "ignoring " + arg + ": a keymap is named with -f " + arg;
}

// Good for one parse: the result is moved out of it at the end. It keeps a reference to the
// arguments, which must outlive it.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, OperatingSystem system)
      : args_(args), system_(system) {}

  CommandLine parse() {
    // The loop has no step of its own because options consume a varying number of arguments:
    // `next_` moves past the option here, and past its value where that is taken.
    for (next_ = 0; next_ < args_.size();) {
      const std::string& arg = args_[next_++];
      if (arg == "-f") {
        keymap_option();
      } else if (arg == "-h" || (arg == "/?" && system_ == OperatingSystem::Windows)) {
        choose_mode(line_, RunMode::Help);
      } else if (arg == "-V") {
        choose_mode(line_, RunMode::Version);
      } else if (arg.starts_with("--")) {
        long_option(arg);
      } else {
        line_.warnings.push_back(skipped(arg));
      }
    }
    // Someone asking for help or the version gets it without complaints about combinations.
    // Problems found during the walk, such as an unknown option, stay in the list.
    if (line_.mode != RunMode::Help && line_.mode != RunMode::Version) check_conflicts();
    // Only the default mode gives way to a value. With "--train --replay FILE" the mode stays
    // Train, and the file is merely where the trainer's bytes come from.
    if (line_.mode == RunMode::Drive) line_.mode = mode_implied_by_values();
    // `line_` is a member, so a plain return would copy it.
    return std::move(line_);
  }

 private:
  // "-f PATH" as of old: a trailing "-f" does nothing.
  void keymap_option() {
    if (next_ == args_.size()) {
      line_.warnings.push_back("ignoring -f at the end: it names no keymap");
      return;
    }
    // The next argument is taken whatever it looks like: "-f --check" names a keymap called
    // "--check". The lookup needs no null test because the table holds a row for -f.
    apply(*find_option("-f"), args_[next_++]);
  }

  void long_option(const std::string& arg) {
    // Only the first equals sign divides name and value, so "--record=a=b" records to "a=b".
    // Without one, substr takes the whole argument as the name.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionRow* row = find_option(name);
    if (row != nullptr && !has_option(system_, *row)) {
      line_.problems.push_back(name + " is an option of " + std::string(system_name(row->only_on)) +
                               " only");
      // Its value goes with it.
      const bool value_follows = row->takes_value == TakesValue::Yes && equals == std::string::npos;
      // Otherwise "--layout de" on Windows would bring a second message, about a stray word "de".
      if (value_follows && next_ < args_.size()) ++next_;
      return;
    }
    if (row == nullptr) {
      line_.problems.push_back(unknown_option(name, system_));
      // A plain word after it is most likely its value ("--ouptut trace"), not a stray word.
      if (equals == std::string::npos && next_ < args_.size() && !args_[next_].starts_with("-")) {
        ++next_;
      }
      return;
    }
    if (row->takes_value == TakesValue::No) {
      // Even "--wait=" with nothing after the sign is refused, since the sign itself announces a
      // value.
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
    // Taken even when it starts with a dash, which "--replay -" for standard input depends on.
    apply(*row, args_[next_++]);
  }

  // The one way a table row takes effect, so that repeats and conflicts see the same record. A
  // second use of a Repeats::No option is dropped before its value is looked at, and the first
  // value stands.
  void apply(const OptionRow& row, const std::string& value) {
    if (row.repeats == Repeats::No && was_given(row.name)) {
      line_.problems.push_back(std::string(row.name) + " given twice");
      return;
    }
    // Noted before the value is judged, so an option with a bad value still counts: "--seed x
    // --seed 5" reports the bad number and then the repeat, and sets no seed.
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
    // Every clashing pair adds its own problem: --check, --dump and --port together give three,
    // one for each pair.
    for (const Conflict& conflict : conflict_table()) {
      if (!was_given(conflict.option)) continue;
      for (const std::string_view other : conflict.others) {
        if (!was_given(other)) continue;
        line_.problems.push_back(std::string(conflict.option) + " and " + std::string(other) +
                                 " cannot go together: " + std::string(conflict.reason));
      }
    }
  }

  // Without an option that names a mode, the charts, --which and --replay each make one of their
  // own (any two of them are a problem already).
  RunMode mode_implied_by_values() const {
    // --chart and --chart-compact may be given together. They share this mode, and both paths stay
    // set to tell which files are wanted.
    if (line_.chart_path || line_.card_path) return RunMode::Chart;
    if (line_.which_text) return RunMode::Which;
    if (line_.replay_path) return RunMode::Replay;
    return RunMode::Drive;
  }

  const std::vector<std::string>& args_;
  OperatingSystem system_;
  // Index of the first argument not yet consumed; it equals the size once none is left, which is
  // tested before a value is taken.
  std::size_t next_ = 0;
  CommandLine line_;
  std::vector<std::string_view> given_;  // options applied, in order
};

constexpr std::size_t kHelpColumn = 20;
constexpr std::size_t kHelpWidth = 80;  // a terminal's width, and what man pages are read in

// The synopsis, then its text filled into the column from kHelpColumn to kHelpWidth: the line
// breaks of the table's texts are where a word ends, not where a line must.
void append_help_line(std::string& text, const HelpLine& help) {
  std::string synopsis = "  " + std::string(help.synopsis);
  // A synopsis that reaches the column stands on a line of its own, the text below it.
  if (synopsis.size() >= kHelpColumn) synopsis += "\n";
  // Pads up to the text column, on the new line if one was started. "  --replay FILE" has 15
  // characters and gets 5 spaces; "  --pointer-speed PERCENT" has 25, so it gets a line break and
  // then 20 spaces. Nothing is ever cut, because a synopsis without the break is shorter than the
  // column.
  synopsis.resize(synopsis.ends_with('\n') ? synopsis.size() + kHelpColumn : kHelpColumn, ' ');
  text += synopsis;
  std::size_t column = kHelpColumn;
  // True until a word stands on the current line. It keeps a space from leading the line, and lets
  // a word wider than the whole column be placed instead of wrapped onto yet another empty line.
  bool line_empty = true;
  std::size_t at = 0;
  const std::string_view words = help.text;
  while (at < words.size()) {
    if (words[at] == ' ' || words[at] == '\n') {
      ++at;
      continue;
    }
    // The last word has no separator after it; min turns the resulting npos into the end of the
    // text.
    const std::size_t end = std::min(words.find_first_of(" \n", at), words.size());
    const std::string_view word = words.substr(at, end - at);
    at = end;
    // The 1 is the space before the word. At column 75 a word of four letters ends exactly at 80
    // and stays, while one of five moves to the next line.
    if (!line_empty && column + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
      line_empty = true;
    }
    if (!line_empty) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    line_empty = false;
  }
  text += '\n';
}

}  // namespace

// Depends on the final mode, so it is meaningful only after parsing: until then --chart and
// --which leave the mode at Drive. Train counts as false because it reads the keyboard.
bool CommandLine::loads_only() const {
  switch (mode) {
    case RunMode::Check:
    case RunMode::Dump:
    case RunMode::Chart:
    case RunMode::Which:
    case RunMode::Stats:
    case RunMode::ListKeys:
      return true;
    case RunMode::Drive:
    case RunMode::Replay:
    case RunMode::Train:
    case RunMode::ListPorts:
    case RunMode::Reload:
    case RunMode::Quit:
    case RunMode::Help:
    case RunMode::Version:
      return false;
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new mode is not sorted into either group.
  return false;
}

// Returns a CommandLine even when the arguments are faulty, so the caller has to look at
// `problems` before acting on it.
CommandLine parse_command_line(const std::vector<std::string>& args, OperatingSystem system) {
  return Parser(args, system).parse();
}

std::string usage_text(OperatingSystem system) {
  std::string text =
      "Usage: plectrel [-f KEYMAP]... [options]\n"
      "\n"
      "Reads the chord keyboard on a serial port and types its chords as key presses.\n"
      "Options with a value may also be written --name=value.\n"
      "\n";
  for (const OptionRow& row : option_table()) {
    // The same test the parser applies, so the help never lists an option that would be refused on
    // this system.
    if (!has_option(system, row)) continue;
    for (const HelpLine& help : row.help) append_help_line(text, help);
  }
  if (system == OperatingSystem::Linux) {
    text += "\nSIGHUP makes the running driver read its keymap files again.\n";
  }
  return text;
}

}  // namespace plectrel
