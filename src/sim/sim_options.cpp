/*
 * Turns the command line into a SimOptions in a single pass over the arguments. Each argument is
 * looked up among the flags, then among the options that take a value, and otherwise counts as an
 * unknown option or as the script's path. Mistakes do not stop the pass: they are collected in
 * `problems`, so one run can report several. Combinations are checked at the end, when every
 * option is known.
 */
#include "sim/sim_options.hpp"

#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "base/nearest_name.hpp"

namespace plectrel::sim {
namespace {

using ValueOption = std::function<void(SimOptions&, const std::string&)>;

void set_timeout(SimOptions& options, const std::string& value) {
  int seconds = 0;
  const char* end = value.data() + value.size();
  auto [stop, problem] = std::from_chars(value.data(), end, seconds);
  // The whole value must be a number of at least 1, so "5s", "0" and an empty value are refused. A
  // refused value leaves timeout_seconds as it was.
  if (problem != std::errc() || stop != end || seconds < 1) {
    options.problems.push_back("--timeout needs a whole number of seconds, not \"" + value + "\"");
    return;
  }
  options.timeout_seconds = seconds;
}

// Each entry stores the argument that follows its option. -f adds to a list, so its order on the
// command line is kept; for --out and --link a later value replaces an earlier one.
const std::map<std::string, ValueOption>& value_options() {
  static const std::map<std::string, ValueOption> options = {
      {"-f", [](SimOptions& o, const std::string& v) { o.keymap_paths.push_back(v); }},
      {"--out", [](SimOptions& o, const std::string& v) { o.out_path = v; }},
      {"--link", [](SimOptions& o, const std::string& v) { o.link_path = v; }},
      {"--timeout", set_timeout},
  };
  return options;
}

// Maps each flag to the member it sets, so a new flag needs only a bool in SimOptions and an entry
// here, besides its line in the usage text.
const std::map<std::string, bool SimOptions::*>& flag_options() {
  static const std::map<std::string, bool SimOptions::*> options = {
      {"--fast", &SimOptions::fast},       {"--stay", &SimOptions::stay},
      {"--check", &SimOptions::check},     {"--help", &SimOptions::help},
      {"--version", &SimOptions::version},
  };
  return options;
}

// The known option nearest to a misspelt one, as the driver names it.
std::string unknown_option(const std::string& arg) {
  // The views point at the keys of the two static maps, which outlive this call.
  std::vector<std::string_view> names;
  for (const auto& [name, value] : value_options()) names.push_back(name);
  for (const auto& [name, flag] : flag_options()) names.push_back(name);
  // Only the comparison uses lower case. Options are matched exactly, so --FAST is unknown, but
  // its lower-case form leads to the suggestion --fast; the message shows it as typed.
  std::string lower = arg;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto nearest = nearest_name(lower, names);
  return "unknown option " + arg + " (did you mean " + std::string(*nearest) +
         "? --help lists the options)";
}

// Must run after all arguments are read: --link before --out is as wrong as after it. Both
// problems can be reported at once.
void check_combinations(SimOptions& options) {
  if (options.out_path && options.link_path) {
    options.problems.push_back("--link names a pseudo-terminal; it cannot go with --out");
  }
  if (options.out_path && options.timeout_seconds) {
    options.problems.push_back("--timeout waits for a pseudo-terminal's reader; not with --out");
  }
}

}  // namespace

SimOptions parse_sim_options(const std::vector<std::string>& args) {
  SimOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (auto flag = flag_options().find(arg); flag != flag_options().end()) {
      options.*(flag->second) = true;
    } else if (auto option = value_options().find(arg); option != value_options().end()) {
      if (i + 1 == args.size()) {
        options.problems.push_back(arg + " needs a value");
      } else {
        // Takes the next argument whatever it looks like, so that "--out -" works; it also means
        // "--out --fast" names a file called --fast. The increment keeps the loop from reading the
        // value again as an argument.
        option->second(options, args[++i]);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone - is too short to get here and becomes the script's path, which stands for standard
      // input.
      options.problems.push_back(unknown_option(arg));
    } else if (options.script_path) {
      // The first path is kept; each further one adds a problem.
      options.problems.push_back("one script only: " + *options.script_path + " and " + arg);
    } else {
      options.script_path = arg;
    }
  }
  check_combinations(options);
  return options;
}

// Written by hand, not built from the tables: a change to flag_options, value_options or the
// script's steps has to be repeated here.
std::string sim_usage_text() {
  return "Usage: plectrel-sim [options] [SCRIPT]\n"
         "\n"
         "Plays the chord keyboard: sends the packets a script describes, at the device's rate,\n"
         "on a new pseudo-terminal (for plectrel --port) or into a file (for plectrel --replay).\n"
         "The script is read from SCRIPT, or from standard input when it is - or not given.\n"
         "\n"
         "  -f KEYMAP         the keymap whose chords type steps use (repeatable)\n"
         "  --out FILE        write the packets to FILE (- for standard output) instead of a\n"
         "                    pseudo-terminal\n"
         "  --link PATH       make PATH a symbolic link to the pseudo-terminal\n"
         "  --timeout SECS    give up when nobody opens the pseudo-terminal within SECS\n"
         "  --fast            send the script as fast as the reader takes it\n"
         "  --stay            after the script, go on sending idle packets until interrupted\n"
         "  --check           read the script and say how long it plays; send nothing\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "Script steps, one a line (# starts a comment):\n"
         "  press THUMB FINGERS      buttons down, one packet    e.g. press SHIFT+NUM 0R00\n"
         "  release                  all buttons up, one packet\n"
         "  hold N                   N more packets as they are\n"
         "  chord THUMB FINGERS [N]  down for N packets (3), then released\n"
         "  repeat THUMB FINGERS N   tap, then hold for N repeats (typed N+2 times in all)\n"
         "  type \"TEXT\"              tap the keymap's chord for each character (\\n Enter,\n"
         "                           \\t Tab, \\b Backspace; capitals may use the Shift fallback)\n"
         "  mouse on | mouse off     mouse mode\n"
         "  tilt X Y                 tilt from now on, centred values -255..256\n"
         "  wait N                   N packets with no buttons down\n"
         "THUMB is 0 or SHIFT, NUM, FUNC, CTRL, ALT joined by +; FINGERS is four of 0 L M R,\n"
         "finger 1 first, as in a keymap. The device sends 48 packets a second.\n";
}

}  // namespace plectrel::sim
