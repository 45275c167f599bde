#pragma once
// The notification-area program (plectrelw.exe, Windows): no console. The driver runs on a thread
// of its own with its messages in a log file; an icon in the notification area carries its menu
// (Reload keymap, Edit keymap, Show chart, Show log, Start at log-on, Quit) and a tooltip with its
// state; a dialog keeps the reasons when the driver cannot find the keyboard or ends with an error.
#include <functional>
#include <ostream>
#include <string>

namespace plectrel {

struct NotificationAreaProgram {
  // Runs the driver to its end, its messages written to `log`; returns its exit status. `alert`
  // shows the messages so far in a dialog and returns once the user has closed it.
  std::function<int(std::ostream& log, const std::function<void()>& alert)> run_driver;
  // The keymap that "Edit keymap" opens.
  std::string keymap_path;
  // Writes the chord chart of the driver's keymaps to `path` (SVG), its messages to `log`; true
  // when it did. "Show chart" opens what it wrote.
  std::function<bool(const std::string& path, std::ostream& log)> write_chart;
};

// Shows the icon, runs the driver and the menu until the driver ends; returns its status.
int run_in_notification_area(const NotificationAreaProgram& program);

}  // namespace plectrel
