// plectrel-sim: the chord keyboard played from a script, on a pseudo-terminal or into a file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "sim/linux/fd_channel.hpp"
#include "sim/linux/pseudo_terminal.hpp"
#include "sim/linux/signal_watch.hpp"
#include "sim/session.hpp"
#include "sim/sim_options.hpp"
#include "sim/sim_program.hpp"

namespace plectrel::sim {
namespace {

// As the driver's: the command line has a problem, nothing was started.
constexpr int kCommandLineProblemStatus = 2;

// Returns 1 so that a caller can report and give the exit status in one expression. run() ignores
// that value for option problems, which have their own status.
int fail(const std::string& message) {
  std::cerr << "plectrel-sim: " << message << "\n";
  return 1;
}

// Loads the keymaps first, so a problem there is reported before any of the script is read. An
// error with an empty message means that the faults are already printed line by line; run() then
// returns 1 without calling fail() again.
Result<Timeline> read_timeline(const SimOptions& options) {
  auto finder = load_character_chords(options.keymap_paths, std::cerr);
  if (!finder) return finder.error();
  const bool from_stdin = !options.script_path || *options.script_path == "-";
  const std::string name = from_stdin ? "standard input" : *options.script_path;
  std::ifstream file;
  if (!from_stdin) {
    file.open(*options.script_path);
    if (!file) return Error{"cannot open the script " + name + ": " + std::strerror(errno)};
  }
  std::istream& script = from_stdin ? std::cin : file;
  // A stale errno would otherwise be named as the cause of a failed read.
  errno = 0;
  auto timeline = play_script(script, finder.value());
  // The stream takes a failed read for its end and marks itself bad: the script was not all read.
  if (script.bad()) {
    return Error{"cannot read " + name + ": " +
                 (errno != 0 ? std::strerror(errno) : std::string("read error"))};
  }
  if (!timeline) {
    // Each fault as editors read it, "SCRIPT:LINE: error: ...", the way the driver's --check
    // names keymap lines.
    std::istringstream faults(timeline.error().message);
    for (std::string fault; std::getline(faults, fault);) std::cerr << name << ":" << fault << "\n";
    return Error{""};
  }
  return timeline;
}

// The script's pacing follows `fast` alone, but the edge pacing is fast only for a stream. With
// `fast` set, a pseudo-terminal gets Fast for the script and DeviceRate for the edges.
SessionOptions session_options(const SimOptions& options, ChannelKind kind) {
  SessionOptions session;
  session.script_pacing = options.fast ? Pacing::Fast : Pacing::DeviceRate;
  session.edge_pacing =
      options.fast && kind == ChannelKind::Stream ? Pacing::Fast : Pacing::DeviceRate;
  session.stay = options.stay;
  session.reader_timeout_seconds = options.timeout_seconds;
  return session;
}

int play_into_stream(const SimOptions& options, const Timeline& timeline,
                     const SignalWatch& signals) {
  // Stays empty for "-", so standard output is not owned here. Otherwise it holds the descriptor
  // until run_session has returned, as the channel is given only the number.
  UniqueFd file;
  int fd = STDOUT_FILENO;
  if (*options.out_path != "-") {
    file =
        UniqueFd(open(options.out_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) {
      return fail("cannot write " + *options.out_path + ": " + std::strerror(errno));
    }
    fd = file.get();
  }
  FdChannel channel(fd, ChannelKind::Stream, signals.fd(), std::cerr);
  return run_session(timeline, session_options(options, ChannelKind::Stream), channel, std::cerr);
}

int play_on_pseudo_terminal(const SimOptions& options, const Timeline& timeline,
                            const SignalWatch& signals) {
  auto terminal = PseudoTerminal::create();
  if (!terminal) return fail(terminal.error().message);
  // `terminal` keeps ownership and is declared before the channel, so the master descriptor
  // outlives its user. The link, if one was made, is removed when this function returns.
  PseudoTerminal& port = *terminal.value();
  std::string port_name = port.slave_path();
  if (options.link_path) {
    if (Status linked = port.link_as(*options.link_path); !linked) {
      return fail(linked.error().message);
    }
    port_name = *options.link_path;
  }
  // The flush matters: a program reading this output through a pipe needs the path before
  // run_session starts. The slave path is printed here even when a link exists; the message on the
  // error stream names the link.
  std::cout << port.slave_path() << std::endl;
  std::cerr << "plectrel-sim: the keyboard is on " << port_name << "; waiting for the driver: "
            << "plectrel --port " << port_name << "\n";
  FdChannel channel(port.master(), ChannelKind::PseudoTerminal, signals.fd(), std::cerr,
                    port.slave_path());
  return run_session(timeline, session_options(options, ChannelKind::PseudoTerminal), channel,
                     std::cerr);
}

// Help and version win over option problems, and all the problems are listed before status 2 is
// returned. The whole script is read before an output file or a terminal is opened, so a faulty
// script does not truncate an existing file.
int run(const std::vector<std::string>& args) {
  const SimOptions options = parse_sim_options(args);
  if (options.help) {
    std::cout << sim_usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "plectrel-sim " << PLECTREL_VERSION << "\n";
    return 0;
  }
  for (const auto& problem : options.problems) fail(problem);
  if (!options.problems.empty()) return kCommandLineProblemStatus;

  auto timeline = read_timeline(options);
  if (!timeline) return timeline.error().message.empty() ? 1 : fail(timeline.error().message);
  if (options.check) {
    std::cout << timeline_summary(timeline.value());
    return 0;
  }
  // Comes after the script is read, so until then an interrupt keeps its usual effect, even while
  // waiting on standard input. It comes before any output is opened, so a session can end in order
  // and the terminal's destructor can remove its link.
  auto signals = SignalWatch::start();
  if (!signals) return fail(signals.error().message);
  if (options.out_path) return play_into_stream(options, timeline.value(), signals.value());
  return play_on_pseudo_terminal(options, timeline.value(), signals.value());
}

}  // namespace
}  // namespace plectrel::sim

int main(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and argv + 1 would lie past the end of the
  // range.
  return plectrel::sim::run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
