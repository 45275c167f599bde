/*
 * Gathers the platform's services into one environment and hands it, with the arguments, to the
 * program proper, whose result is the exit status.
 */
#include <iostream>

#include "app/run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args = plectrel::program_arguments(argc, argv);
  // Not used again, but the name keeps the returned object alive until main ends.
  const auto utf8_console = plectrel::show_utf8_on_console();
  // The values are matched by position, so their order must follow the struct's fields. Entries
  // with parentheses are evaluated now; bare function names are passed on to be called later.
  const plectrel::RunEnvironment env{
      plectrel::default_keymap_path(),
      plectrel::default_serial_ports(),
      std::cout,
      std::cerr,
      plectrel::open_system_input,
      plectrel::make_serial_port,
      plectrel::open_replay_source,
      plectrel::listen_for_process_events,
      plectrel::alert_not_detected,
      plectrel::standard_output_is_terminal(),
      plectrel::console_style(),
      plectrel::state_directory(),
      plectrel::unpredictable_seed,
      plectrel::prepare_terminal_output,
      plectrel::watch_standard_output,
      [] { return plectrel::list_serial_ports(); },
      plectrel::error_stream_is_journal() ? plectrel::SeverityMarks::SyslogPriority
                                          : plectrel::SeverityMarks::None,
      plectrel::ask_session_driver,
      plectrel::operating_system(),
      plectrel::read_whole_file,
  };
  return plectrel::run_plectrel(args, env);
}
