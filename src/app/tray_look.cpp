/*
 * Builds the icon's picture and tooltip afresh from a status and the pause state, keeping nothing
 * between calls.
 */
#include "app/tray_look.hpp"

namespace plectrel {
namespace {

std::string link_text(const TrayStatus& status) {
  switch (status.link) {
    case LinkState::Searching:
      return "searching for the keyboard";
    case LinkState::Connected:
      return "connected on " + status.port;
    case LinkState::Silent:
      return status.port + " went silent";
    case LinkState::Lost:
      return status.port + " lost, waiting for it";
  }
  return "";
}

TrayPicture link_picture(LinkState link) {
  switch (link) {
    case LinkState::Searching:
      return TrayPicture::Searching;
    case LinkState::Connected:
      return TrayPicture::Connected;
    // Both states share one picture; the tooltip tells them apart.
    case LinkState::Silent:
    case LinkState::Lost:
      return TrayPicture::Silent;
  }
  return TrayPicture::Searching;
}

}  // namespace

TrayLook tray_look(const TrayStatus& status, TypingState typing) {
  const bool paused = typing == TypingState::Paused;
  TrayLook look;
  look.tooltip = std::string("Plectrel: ") + (paused ? "paused, " : "") + link_text(status) +
                 (status.num_latch ? ", NUM on" : "");
  // A pause takes over the picture, so the link's state is then left to the tooltip, as in
  // "Plectrel: paused, connected on COM1".
  look.picture = paused ? TrayPicture::Paused : link_picture(status.link);
  look.num_latch = status.num_latch;
  return look;
}

}  // namespace plectrel
