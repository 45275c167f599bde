// `plectrel --reload` and `plectrel --quit`: the requests to the session's running driver.
#include <thread>

#include "platform/platform.hpp"
#include "platform/windows/session_driver.hpp"

// After the driver's headers, whose Windows constants the SDK's macros would replace.
#include <windows.h>

namespace plectrel {
namespace {

// A driver that has just taken the mutex makes its events next: they are looked for a little
// while before the driver counts as having none.
constexpr int kEventTries = 20;
constexpr std::chrono::milliseconds kEventTryPause{50};

HANDLE open_session_event(const wchar_t* name) {
  for (int attempt = 0; attempt < kEventTries; ++attempt) {
    if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name)) return event;
    std::this_thread::sleep_for(kEventTryPause);
  }
  return nullptr;
}

// Whether the driver holding `mutex` let go of it within the quit's time: it has ended.
bool driver_ended(HANDLE mutex) {
  const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(kQuitWait.count()));
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) return false;
  ReleaseMutex(mutex);
  return true;
}

const wchar_t* event_of(SessionRequest request) {
  switch (request) {
    case SessionRequest::Reload:
      return kSessionReloadEvent;
    case SessionRequest::Quit:
      return kSessionQuitEvent;
    case SessionRequest::Pause:
    case SessionRequest::Resume:
      return kSessionPauseEvent;
  }
  return kSessionReloadEvent;
}

}  // namespace

SessionRequestOutcome ask_session_driver(SessionRequest request) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kSessionDriverMutex);
  if (mutex == nullptr) return SessionRequestOutcome::NoneRunning;
  HANDLE event = open_session_event(event_of(request));
  if (event == nullptr) {
    CloseHandle(mutex);
    return SessionRequestOutcome::NoneRunning;
  }
  // The pause is a state the driver looks at between packets; the others are one request each.
  if (request == SessionRequest::Resume) {
    ResetEvent(event);
  } else {
    SetEvent(event);
  }
  CloseHandle(event);
  const bool done = request != SessionRequest::Quit || driver_ended(mutex);
  CloseHandle(mutex);
  return done ? SessionRequestOutcome::Done : SessionRequestOutcome::StillRunning;
}

}  // namespace plectrel
