#pragma once
// Whoever shows the running driver's state as it changes: the notification area's icon on
// Windows. The console program and the Linux service say the same in their messages and watch
// nothing.
#include <string>

namespace plectrel {

enum class LinkState {
  Searching,  // the ports are being searched for the keyboard
  Connected,  // the keyboard passed the probe on the port, or sends there again
  Silent,     // the port is open but the keyboard has sent nothing for the silence time-out
  Lost,       // the port went away; it is opened again once a second
};

class DriverWatcher {
 public:
  virtual ~DriverWatcher() = default;
  // `port`: the port of the link, as the driver names it in its messages; empty while searching.
  // Called on the driver's thread.
  virtual void link_changed(LinkState state, const std::string& port) = 0;
  // The NUM latch was set or cleared by a chord. Called on the driver's thread.
  virtual void num_latch_changed(bool latched) = 0;
};

}  // namespace plectrel
