#pragma once
// The whole program behind main: start-up, then replay or the device link.
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/reload_requests.hpp"

namespace plectrel {

// What the program takes from its surroundings; main fills it from the platform, tests with
// fakes.
struct RunEnvironment {
  std::string default_keymap_path;
  std::vector<std::string> default_ports;
  std::ostream& out;
  std::ostream& err;
  std::istream& in;  // for --replay -
  std::function<Result<std::unique_ptr<InputServices>>(const SystemInputOptions&)>
      open_system_input;
  std::function<std::unique_ptr<SerialPort>()> make_serial_port;
  // May be empty: then the keymaps are never read again.
  std::function<Result<std::unique_ptr<ReloadRequests>>()> listen_for_reload_requests = nullptr;
  // Whether `out` is a terminal, where --which also draws the chords.
  bool out_is_terminal = false;
  ConsoleStyle console = ConsoleStyle::VersionLine;
};

// `args` excludes the program name. Returns the exit status.
int run_plectrel(const std::vector<std::string>& args, const RunEnvironment& env);

}  // namespace plectrel
