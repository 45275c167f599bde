// plectrelw.exe: the driver of plectrel.exe, with the same options, in the notification area
// instead of a console.
#include <mutex>

#include "app/command_line.hpp"
#include "app/run.hpp"
#include "app/tray_look.hpp"
#include "platform/notification_area.hpp"

namespace {

// The driver's state as the icon shows it: written on the driver's thread, read on the icon's.
class TrayWatcher final : public plectrel::DriverWatcher {
 public:
  // `changed` is called after each change, on the driver's thread.
  void set_changed(std::function<void()> changed) { changed_ = std::move(changed); }

  void link_changed(plectrel::LinkState state, const std::string& port) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      status_.link = state;
      status_.port = port;
    }
    if (changed_) changed_();
  }

  void num_latch_changed(bool latched) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      status_.num_latch = latched;
    }
    if (changed_) changed_();
  }

  plectrel::TrayStatus status() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }

 private:
  std::function<void()> changed_;
  plectrel::TrayStatus status_;
  mutable std::mutex mutex_;
};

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
  TrayWatcher watcher;
  program.look = [&watcher](plectrel::TypingState typing) {
    return plectrel::tray_look(watcher.status(), typing);
  };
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
  program.run_driver = [&args, &watcher](std::ostream& log,
                                         const plectrel::TrayDriverCalls& calls) {
    watcher.set_changed(calls.look_changed);
    plectrel::RunEnvironment env = logged_environment(log);
    env.listen_for_process_events = plectrel::listen_for_process_events;
    env.alert_not_detected = calls.alert;
    env.watcher = &watcher;
    env.console = plectrel::ConsoleStyle::VersionLine;
    env.state_directory = plectrel::state_directory();
    env.unpredictable_seed = plectrel::unpredictable_seed;
    env.list_serial_ports = [] { return plectrel::list_serial_ports(); };
    env.ask_session_driver = plectrel::ask_session_driver;
    return plectrel::run_plectrel(args, env);
  };
  return plectrel::run_in_notification_area(program);
}
