#pragma once
// What the notification-area icon shows of the running driver: its picture and its tooltip,
// from the link's state, the NUM latch and the menu's Pause typing.
#include <string>

#include "app/driver_watcher.hpp"
#include "platform/notification_area.hpp"

namespace plectrel {

struct TrayStatus {
  LinkState link = LinkState::Searching;
  std::string port;  // the port of the link; empty while searching
  bool num_latch = false;
};

// The tooltip is short, for the notification area cuts it at 127 characters: "Plectrel:
// connected on COM1", "Plectrel: paused, COM1 went silent, NUM on".
TrayLook tray_look(const TrayStatus& status, TypingState typing);

}  // namespace plectrel
