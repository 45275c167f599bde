#include "platform/windows/process_events.hpp"

#include <windows.h>

#include <string>
#include <thread>

#include "platform/windows/error_text.hpp"
#include "platform/windows/session_driver.hpp"

namespace plectrel {
namespace {

// How long a closing console or an ending session may wait for the driver to clean up. Windows
// itself ends a process whose handler takes about five seconds.
constexpr DWORD kCleanUpMilliseconds = 3000;

constexpr const wchar_t* kSessionEndWindowClass = L"plectrel-session-end";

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
  const auto wait = ends_the_process(control_type) ? AwaitCleanUp::Yes : AwaitCleanUp::No;
  // Nobody listens any more: the default action.
  return stop_the_driver(wait) ? TRUE : FALSE;
}

// A console program that uses user32 (as the driver does, to type) is told of log-off and
// shut-down not by its console handler but as a Windows program is: WM_QUERYENDSESSION and
// WM_ENDSESSION to its top-level windows. Once WM_ENDSESSION has been answered, Windows may end
// the process at any time, so the answer waits until the driver has let go of what it holds.
LRESULT CALLBACK session_end_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) stop_the_driver(AwaitCleanUp::Yes);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// The thread of the hidden window that takes the session's end: it makes the window, says
// through `ready` which it is (null when it could not be made), and dispatches its messages
// until the window is closed.
void run_session_end_window(HANDLE ready, HWND* made) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = session_end_window;
  window_class.hInstance = instance;
  window_class.lpszClassName = kSessionEndWindowClass;
  RegisterClassW(&window_class);
  // A top-level window that is never shown: a message-only window is not told of the session's
  // end.
  HWND window = CreateWindowExW(0, kSessionEndWindowClass, L"plectrel", WS_OVERLAPPED, 0, 0, 0, 0,
                                nullptr, nullptr, instance, nullptr);
  *made = window;
  SetEvent(ready);
  if (window == nullptr) return;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

HANDLE create_event(EventRole role) {
  return CreateEventA(nullptr, TRUE, FALSE, event_name(role, GetCurrentProcessId()).c_str());
}

// Runs on a thread of the pool when the quit event is set; `stop` is the process's stop event.
VOID CALLBACK on_quit_request(PVOID stop, BOOLEAN /*timed_out*/) {
  SetEvent(static_cast<HANDLE>(stop));
}

}  // namespace

bool stop_the_driver(AwaitCleanUp wait) {
  const DWORD process_id = GetCurrentProcessId();
  HANDLE stop =
      OpenEventA(EVENT_MODIFY_STATE, FALSE, event_name(EventRole::Stop, process_id).c_str());
  if (stop == nullptr) return false;
  SetEvent(stop);
  CloseHandle(stop);
  if (wait == AwaitCleanUp::No) return true;
  HANDLE cleaned_up =
      OpenEventA(SYNCHRONIZE, FALSE, event_name(EventRole::CleanedUp, process_id).c_str());
  if (cleaned_up != nullptr) {
    WaitForSingleObject(cleaned_up, kCleanUpMilliseconds);
    CloseHandle(cleaned_up);
  }
  return true;
}

void* open_stop_event() {
  return OpenEventA(SYNCHRONIZE, FALSE, event_name(EventRole::Stop, GetCurrentProcessId()).c_str());
}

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
  if (const Status watched = events->watch_session_end(); !watched) return watched.error();
  return events;
}

Status WindowsProcessEvents::watch_session_end() {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ready == nullptr) return Error{"cannot watch the session's end: " + last_error_text()};
  HWND made = nullptr;
  auto thread = std::make_unique<std::thread>(run_session_end_window, ready, &made);
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  if (made == nullptr) {
    const Error failed{"cannot make the window that watches the session's end: " +
                       last_error_text()};
    thread->join();
    return failed;
  }
  session_end_window_ = made;
  session_end_thread_ = std::move(thread);
  return ok_status();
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
  // An answer to WM_ENDSESSION that waits for the clean-up returns first.
  if (session_end_thread_) {
    PostMessageW(static_cast<HWND>(session_end_window_), WM_CLOSE, 0, 0);
    session_end_thread_->join();
  }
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
