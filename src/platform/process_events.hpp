#pragma once
// What the rest of the system asks of the process while the driver runs: to stop (SIGINT,
// SIGTERM, the terminal closed; on Windows Ctrl+C, Ctrl+Break, the console closed, log-off and
// shut-down) and, on Linux, to read the keymap files again (SIGHUP). The packet loop and every
// wait of the driver look at one such object, whether the bytes come from a serial port or a
// replay, so that a stop or a reload takes the same path in both.
#include <chrono>

#include "base/result.hpp"

namespace plectrel {

class ProcessEvents {
 public:
  virtual ~ProcessEvents() = default;

  // True once the program has been asked to end. Cheap enough to ask for every byte: on Linux it
  // tells what the waits have taken so far, and every wait of the driver takes the requests as
  // they come.
  virtual bool stop_requested() const = 0;

  // The program asks itself to stop (its output's reader went away).
  virtual void request_stop() = 0;

  // Whether a reload was asked for since the last call; the request is then taken.
  virtual bool take_reload_request() = 0;

  // Whether the user has paused typing (Windows: the notification area's "Pause typing", a
  // state of the session driver that lasts until it is lifted). Asked between two packets.
  // Where nothing can pause it, never.
  virtual bool typing_paused() const { return false; }

  // Waits `delay`, or less when a stop is requested meanwhile.
  virtual void wait(std::chrono::milliseconds delay) = 0;

  // Where the system reports the requests through a descriptor (Linux: a signal descriptor),
  // the descriptor: readable while a request waits to be taken. A wait that polls it next to
  // the descriptor it waits for calls take_pending() when it is readable. -1 where there is
  // none; poll() skips a negative descriptor.
  virtual int descriptor() const { return -1; }
  virtual void take_pending() {}

  // The driver has stopped and cleaned up (keys released, port closed, output flushed). The
  // system may end the process from now on: on Windows, a console that is being closed, or a
  // session that is ending, waits for this before it ends the process.
  virtual void clean_up_done() {}

  // Makes this process the one driver of the user's session for as long as the object lives,
  // and takes the session's requests from then on: `plectrel --reload` and `plectrel --quit`
  // (Windows: a named mutex and two named events of the session). False when another process is
  // that driver already. Where the system has its own means (Linux: the service manager and
  // SIGHUP) there is nothing to claim: true.
  virtual Result<bool> become_session_driver() { return true; }
};

}  // namespace plectrel
