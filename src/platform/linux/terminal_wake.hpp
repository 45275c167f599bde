#pragma once
// How many bytes a terminal must hold before its reader wakes (VMIN), changed with one system
// call. The C library's tcsetattr, as Debian builds it, reads the settings before and after the
// change to report a partial one: three calls where one does, for a change the link makes
// between packets, right after the output of the last one.
#include <cstddef>

namespace plectrel {

class TerminalWake {
 public:
  // Takes the terminal's settings as they are now; false if they cannot be read.
  bool capture(int descriptor);

  // Applies the captured settings with VMIN = `count`; false if the terminal refused them.
  bool wake_after(int descriptor, std::size_t count);

 private:
  // The kernel's own settings record (struct termios of <asm/termbits.h>), kept opaque so that
  // its users can include the C library's <termios.h>, whose record of the same name differs.
  alignas(8) unsigned char kernel_settings_[64]{};
};

}  // namespace plectrel
