#pragma once
// The signals that ask the driver to end (SIGINT, SIGTERM, and SIGHUP when its terminal closes),
// turned into a descriptor the serial port can wait on next to the device. That way a blocked
// read ends cleanly with exit status 0, and no signal handler or global flag is needed.
#include <signal.h>

namespace plectrel {

class StopSignals {
 public:
  // Blocks the stop signals and opens a descriptor for them. If that fails, the signals keep
  // their default action: they still end the program, only not with status 0.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable once a stop signal is pending; -1 when there is none (poll skips it then).
  int descriptor() const { return descriptor_; }

  // Called when the descriptor polled readable: takes the signal and remembers the request.
  void take_pending();

  bool requested() const { return requested_; }

 private:
  int descriptor_ = -1;
  bool requested_ = false;
  sigset_t previous_mask_{};
};

}  // namespace plectrel
