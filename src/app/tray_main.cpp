// plectrelw.exe: the driver of plectrel.exe, with the same options, in the notification area
// instead of a console.
#include "app/command_line.hpp"
#include "app/run.hpp"
#include "platform/notification_area.hpp"

namespace {

// A run whose messages go to the log: nothing is a terminal, and the rest is named one by one
// by each run that needs it.
plectrel::RunEnvironment logged_environment(std::ostream& log) {
  plectrel::RunEnvironment env{plectrel::default_keymap_path(),
                               plectrel::default_serial_ports(),
                               log,
                               log,
                               plectrel::open_system_input,
                               plectrel::make_serial_port,
                               plectrel::open_replay_source};
  env.system = plectrel::operating_system();
  return env;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = plectrel::program_arguments(argc, argv);
  plectrel::NotificationAreaProgram program;
  const plectrel::CommandLine line =
      plectrel::parse_command_line(args, plectrel::operating_system());
  program.keymap_path =
      line.keymap_paths.empty() ? plectrel::default_keymap_path() : line.keymap_paths.front();
  program.write_chart = [&line](const std::string& path, std::ostream& log) {
    std::vector<std::string> chart_args;
    for (const std::string& keymap : line.keymap_paths)
      chart_args.insert(chart_args.end(), {"-f", keymap});
    chart_args.insert(chart_args.end(), {"--chart", path});
    return plectrel::run_plectrel(chart_args, logged_environment(log)) == 0;
  };
  program.run_driver = [&args](std::ostream& log, const std::function<void()>& alert) {
    plectrel::RunEnvironment env = logged_environment(log);
    env.listen_for_process_events = plectrel::listen_for_process_events;
    env.alert_not_detected = alert;
    env.console = plectrel::ConsoleStyle::VersionLine;
    env.state_directory = plectrel::state_directory();
    env.unpredictable_seed = plectrel::unpredictable_seed;
    env.list_serial_ports = [] { return plectrel::list_serial_ports(); };
    env.ask_session_driver = plectrel::ask_session_driver;
    return plectrel::run_plectrel(args, env);
  };
  return plectrel::run_in_notification_area(program);
}
