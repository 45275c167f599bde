/*
 * Sends the banner as one information message, and turns a lit NumLock off by tapping its key
 * through the sink.
 */
#include "app/startup.hpp"

#include <cstdint>

namespace plectrel {

void print_banner(const MessageSink& messages) {
  messages.information("Vennacor Plectrel NT driver (test user mode) version " PLECTREL_RELEASE
                       "\n\n"
                       "Note: This program has been stripped of all NT specific\n"
                       "code, and should run on Windows 95.  The driver will quit\n"
                       "when this window is closed. (Minimize for convenience)\n\n");
}

void switch_numlock_off(LayoutQueries& layout, InputSink& sink) {
  // Bit 0 is the toggle and the high bit means held down, so 1 is on with the key up; a held key
  // is left alone.
  if (layout.GetKeyState(win32::VK_NUMLOCK) != 1) return;
  const auto scan =
      static_cast<std::uint8_t>(layout.MapVirtualKeyA(win32::VK_NUMLOCK, win32::MAPVK_VK_TO_VSC));
  sink.send_key(win32::VK_NUMLOCK, scan, KeyDirection::Press);
  sink.send_key(win32::VK_NUMLOCK, scan, KeyDirection::Release);
}

}  // namespace plectrel
