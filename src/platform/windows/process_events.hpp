#pragma once
// The process's stop requests on Windows, from the console control handler: Ctrl+C, Ctrl+Break,
// the console window closed, log-off and shut-down; and, once the process is the session's driver,
// from `plectrel --quit` (a stop) and `plectrel --reload` (see session_driver.hpp).
//
// The handler runs on a thread of its own, and SetConsoleCtrlHandler gives it no pointer to
// anything. It reaches this object's state through two named event objects instead, whose
// names hold the process id: "stop" is set by the handler and read by the driver's waits; the
// driver sets "cleaned up" once it has stopped. For a closed console, log-off and shut-down,
// Windows ends the process as soon as the handler returns, so the handler waits for "cleaned up"
// (a few seconds at most) first: the driver can release the keys it holds. No variable is
// shared with the handler. Log-off and shut-down reach a program that uses user32 as
// WM_ENDSESSION instead, to a hidden window of this object on a thread of its own, which does
// the same.
#include <memory>
#include <thread>

#include "base/result.hpp"
#include "platform/process_events.hpp"

namespace plectrel {

enum class AwaitCleanUp { No, Yes };

// Asks the process's running driver to stop, as Ctrl+C does; with AwaitCleanUp::Yes, waits until
// it has cleaned up (a few seconds at most), for a caller after which Windows ends the process
// (the console closed, the session ending). False when no driver listens.
bool stop_the_driver(AwaitCleanUp wait);

// The process's stop event, opened to be waited for (a handle to close); null when no driver
// listens.
void* open_stop_event();

class WindowsProcessEvents final : public ProcessEvents {
 public:
  static Result<std::unique_ptr<WindowsProcessEvents>> listen();
  ~WindowsProcessEvents() override;
  WindowsProcessEvents(const WindowsProcessEvents&) = delete;
  WindowsProcessEvents& operator=(const WindowsProcessEvents&) = delete;

  bool stop_requested() const override;
  void request_stop() override;
  bool take_reload_request() override;
  bool typing_paused() const override;
  void wait(std::chrono::milliseconds delay) override;
  void clean_up_done() override;
  Result<bool> become_session_driver() override;

  // The HANDLE of the "stop" event, for waits of the adapters that must end on a stop request.
  void* stop_event() const { return stop_; }

 private:
  WindowsProcessEvents(void* stop, void* cleaned_up) : stop_(stop), cleaned_up_(cleaned_up) {}

  void let_go_of_session();
  Status watch_session_end();

  void* stop_;        // HANDLE of the manual-reset "stop" event
  void* cleaned_up_;  // HANDLE of the manual-reset "cleaned up" event
  // Once the session's driver: the mutex held, the reload and quit events, and the thread-pool
  // wait that turns the quit event into a stop request.
  void* session_mutex_ = nullptr;
  void* reload_ = nullptr;
  void* quit_ = nullptr;
  void* pause_ = nullptr;
  void* quit_wait_ = nullptr;
  // The hidden window told of the session's end, and its thread.
  void* session_end_window_ = nullptr;
  std::unique_ptr<std::thread> session_end_thread_;
};

}  // namespace plectrel
