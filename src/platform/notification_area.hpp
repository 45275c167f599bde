#pragma once
// The notification-area program (plectrelw.exe, Windows): no console. The driver runs on a thread
// of its own with its messages in a log file; an icon in the notification area carries its menu
// (Reload keymap, Edit keymap, Show chart, Show log, Pause typing, Start at log-on, Quit) and a
// picture and tooltip with its state; a dialog keeps the reasons when the driver cannot find the
// keyboard or ends with an error.
#include <functional>
#include <ostream>
#include <string>

namespace plectrel {

// The icon's pictures: one for each state of the link, and one while typing is paused; each
// comes with and without the mark of the NUM latch.
enum class TrayPicture { Searching, Connected, Silent, Paused };

// What the icon shows.
struct TrayLook {
  std::string tooltip;  // UTF-8; the notification area shows at most 127 UTF-16 units of it
  TrayPicture picture = TrayPicture::Searching;
  bool num_latch = false;
};

// The menu's "Pause typing".
enum class TypingState { Typing, Paused };

// What the driver's thread is given to reach the user.
struct TrayDriverCalls {
  // Shows the messages so far in a dialog and returns once the user has closed it.
  std::function<void()> alert;
  // The driver's state changed: the icon asks for its look again (any thread).
  std::function<void()> look_changed;
};

struct NotificationAreaProgram {
  // Runs the driver to its end, its messages written to `log`; returns its exit status.
  std::function<int(std::ostream& log, const TrayDriverCalls& calls)> run_driver;
  // What the icon shows now (asked on the icon's thread at the start and after each change).
  std::function<TrayLook(TypingState typing)> look;
  // The keymap that "Edit keymap" opens.
  std::string keymap_path;
  // Writes the chord chart of the driver's keymaps to `path` (SVG), its messages to `log`; true
  // when it did. "Show chart" opens what it wrote.
  std::function<bool(const std::string& path, std::ostream& log)> write_chart;
};

// Shows the icon, runs the driver and the menu until the driver ends; returns its status.
int run_in_notification_area(const NotificationAreaProgram& program);

}  // namespace plectrel
