#include "platform/windows/process_events.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/error_text.hpp"
#include "platform/windows/session_driver.hpp"

namespace plectrel {
namespace {

// How long a closing console or an ending session may wait for the driver to clean up. Windows
// itself ends a process whose handler takes about five seconds.
constexpr DWORD kCleanUpMilliseconds = 3000;

enum class EventRole { Stop, CleanedUp };

std::string event_name(EventRole role, DWORD process_id) {
  return std::string("Local\\plectrel-") + (role == EventRole::Stop ? "stop-" : "cleaned-up-") +
         std::to_string(process_id);
}

bool ends_the_process(DWORD control_type) {
  return control_type == CTRL_CLOSE_EVENT || control_type == CTRL_LOGOFF_EVENT ||
         control_type == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI on_console_control(DWORD control_type) {
  const DWORD process_id = GetCurrentProcessId();
  HANDLE stop =
      OpenEventA(EVENT_MODIFY_STATE, FALSE, event_name(EventRole::Stop, process_id).c_str());
  if (stop == nullptr) return FALSE;  // nobody listens any more: the default action
  SetEvent(stop);
  CloseHandle(stop);
  if (ends_the_process(control_type)) {
    HANDLE cleaned_up =
        OpenEventA(SYNCHRONIZE, FALSE, event_name(EventRole::CleanedUp, process_id).c_str());
    if (cleaned_up != nullptr) {
      WaitForSingleObject(cleaned_up, kCleanUpMilliseconds);
      CloseHandle(cleaned_up);
    }
  }
  return TRUE;
}

HANDLE create_event(EventRole role) {
  return CreateEventA(nullptr, TRUE, FALSE, event_name(role, GetCurrentProcessId()).c_str());
}

// Runs on a thread of the pool when the quit event is set; `stop` is the process's stop event.
VOID CALLBACK on_quit_request(PVOID stop, BOOLEAN /*timed_out*/) {
  SetEvent(static_cast<HANDLE>(stop));
}

}  // namespace

Result<std::unique_ptr<WindowsProcessEvents>> WindowsProcessEvents::listen() {
  HANDLE stop = create_event(EventRole::Stop);
  if (stop == nullptr) return Error{"cannot create the stop event: " + last_error_text()};
  HANDLE cleaned_up = create_event(EventRole::CleanedUp);
  if (cleaned_up == nullptr) {
    const Error failed{"cannot create the stop event: " + last_error_text()};
    CloseHandle(stop);
    return failed;
  }
  std::unique_ptr<WindowsProcessEvents> events(new WindowsProcessEvents(stop, cleaned_up));
  if (!SetConsoleCtrlHandler(on_console_control, TRUE)) {
    return Error{"cannot install the console control handler: " + last_error_text()};
  }
  return events;
}

Result<bool> WindowsProcessEvents::become_session_driver() {
  if (session_mutex_ != nullptr) return true;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kSessionDriverMutex);
  if (mutex == nullptr) return Error{"cannot create the session's mutex: " + last_error_text()};
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  session_mutex_ = mutex;
  reload_ = CreateEventW(nullptr, FALSE, FALSE, kSessionReloadEvent);
  quit_ = CreateEventW(nullptr, TRUE, FALSE, kSessionQuitEvent);
  pause_ = CreateEventW(nullptr, TRUE, FALSE, kSessionPauseEvent);
  if (reload_ == nullptr || quit_ == nullptr || pause_ == nullptr) {
    const Error failed{"cannot create the session's events: " + last_error_text()};
    let_go_of_session();
    return failed;
  }
  // A quit or a pause that an earlier driver left set must not stop or silence this one.
  ResetEvent(quit_);
  ResetEvent(pause_);
  HANDLE wait = nullptr;
  if (!RegisterWaitForSingleObject(&wait, quit_, on_quit_request, stop_, INFINITE,
                                   WT_EXECUTEONLYONCE)) {
    const Error failed{"cannot wait for the session's quit event: " + last_error_text()};
    let_go_of_session();
    return failed;
  }
  quit_wait_ = wait;
  return true;
}

void WindowsProcessEvents::let_go_of_session() {
  // INVALID_HANDLE_VALUE: returns once a callback that runs has ended, so none runs later.
  if (quit_wait_ != nullptr) UnregisterWaitEx(quit_wait_, INVALID_HANDLE_VALUE);
  for (void* handle : {quit_, reload_, pause_}) {
    if (handle != nullptr) CloseHandle(handle);
  }
  if (session_mutex_ != nullptr) {
    ReleaseMutex(session_mutex_);
    CloseHandle(session_mutex_);
  }
  quit_wait_ = quit_ = reload_ = pause_ = session_mutex_ = nullptr;
}

bool WindowsProcessEvents::take_reload_request() {
  return reload_ != nullptr && WaitForSingleObject(reload_, 0) == WAIT_OBJECT_0;
}

bool WindowsProcessEvents::typing_paused() const {
  return pause_ != nullptr && WaitForSingleObject(pause_, 0) == WAIT_OBJECT_0;
}

WindowsProcessEvents::~WindowsProcessEvents() {
  clean_up_done();
  let_go_of_session();
  SetConsoleCtrlHandler(on_console_control, FALSE);
  CloseHandle(stop_);
  CloseHandle(cleaned_up_);
}

bool WindowsProcessEvents::stop_requested() const {
  return WaitForSingleObject(stop_, 0) == WAIT_OBJECT_0;
}

void WindowsProcessEvents::request_stop() {
  SetEvent(stop_);
}

void WindowsProcessEvents::wait(std::chrono::milliseconds delay) {
  WaitForSingleObject(stop_, static_cast<DWORD>(delay.count()));
}

void WindowsProcessEvents::clean_up_done() {
  SetEvent(cleaned_up_);
}

}  // namespace plectrel
