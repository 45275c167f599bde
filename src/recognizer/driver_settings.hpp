#pragma once
// What the user may tune of the keyboard's feel, in packets of the device (about 48 a second):
// read once at start (--repeat-delay, --repeat-interval, --repeat-window, --pointer-speed) and
// never changed while the driver runs. The defaults are the keyboard's own timing.
#include <cstdint>

namespace plectrel {

struct RepeatTiming {
  // Packets of the hold, counting the one on which the chord comes back, until its first repeat.
  std::int32_t delay = 15;
  // Packets from one repeat to the next.
  std::int32_t interval = 1;
  // The chord must come back within this many packets after the release that typed it (0: a
  // chord never repeats).
  std::int32_t window = 19;
};

struct DriverSettings {
  RepeatTiming repeat;
  std::int32_t pointer_speed_percent = 100;  // mouse-mode motion, scaled
};

}  // namespace plectrel
