#pragma once
// The process's stop and reload requests on Linux, as one signal descriptor. SIGINT, SIGTERM and
// SIGHUP are blocked and read from a signalfd that every wait of the driver polls next to what
// it waits for, so a blocked read or write ends cleanly on a stop, with exit status 0, and no
// signal handler or global flag is needed. SIGHUP reloads the keymaps, except when it comes
// because the driver's terminal was closed: then it ends the driver, as it always did. SIGPIPE
// is ignored while the object lives: a reader that went away is a write error the writer
// reports.
#include <signal.h>

#include <memory>

#include "base/result.hpp"
#include "platform/process_events.hpp"

namespace plectrel {

class LinuxProcessEvents final : public ProcessEvents {
 public:
  // Blocks the signals and opens the descriptor. One such object at a time in a process.
  static Result<std::unique_ptr<LinuxProcessEvents>> listen();
  ~LinuxProcessEvents() override;
  LinuxProcessEvents(const LinuxProcessEvents&) = delete;
  LinuxProcessEvents& operator=(const LinuxProcessEvents&) = delete;

  bool stop_requested() const override { return stop_requested_; }
  void request_stop() override { stop_requested_ = true; }
  bool take_reload_request() override;
  void wait(std::chrono::milliseconds delay) override;
  int descriptor() const override { return descriptor_; }
  void take_pending() override;

 private:
  LinuxProcessEvents() = default;
  void take(int signal_number);

  int descriptor_ = -1;
  sigset_t previous_mask_{};
  struct sigaction previous_sigpipe_ {};
  bool had_terminal_ = false;     // a controlling terminal when listening started
  bool hang_up_ignored_ = false;  // started with SIGHUP ignored (nohup): a hang-up is no stop
  bool stop_requested_ = false;
  bool reload_requested_ = false;
};

}  // namespace plectrel
