#include "platform/windows/message_box.hpp"

#include <windows.h>

#include <atomic>

#include "platform/windows/process_events.hpp"

namespace plectrel {
namespace {

// The box of one thread, and whether MessageBox has returned there.
struct ShownBox {
  DWORD thread = 0;
  std::atomic<bool> closed{false};
};

BOOL CALLBACK press_ok_of_dialog(HWND window, LPARAM found) {
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (lstrcmpA(class_name, "#32770") != 0) return TRUE;  // message boxes are dialogs
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// Runs on a thread of the pool once a stop is requested: presses the box's OK button, as the
// user would, waiting for the box when the stop came just before it was made.
VOID CALLBACK close_the_box(PVOID shown, BOOLEAN /*timed_out*/) {
  auto* box = static_cast<ShownBox*>(shown);
  while (!box->closed) {
    bool found = false;
    EnumThreadWindows(box->thread, press_ok_of_dialog, reinterpret_cast<LPARAM>(&found));
    if (found) return;
    Sleep(20);
  }
}

}  // namespace

void show_not_detected_box() {
  // A stop (Ctrl+C, Ctrl+Break, the console closed, the session ending) closes the box, so that
  // the driver ends at once; the reasons are on standard error already.
  HANDLE stop = open_stop_event();
  ShownBox box;
  box.thread = GetCurrentThreadId();
  HANDLE wait = nullptr;
  if (stop != nullptr && !RegisterWaitForSingleObject(&wait, stop, close_the_box, &box, INFINITE,
                                                      WT_EXECUTEONLYONCE)) {
    wait = nullptr;
  }
  MessageBoxA(nullptr, "Error!", "Plectrel not detected", MB_ICONERROR | MB_OK);
  box.closed = true;
  // INVALID_HANDLE_VALUE: returns once a callback that runs has ended, so none outlives `box`.
  if (wait != nullptr) UnregisterWaitEx(wait, INVALID_HANDLE_VALUE);
  if (stop != nullptr) CloseHandle(stop);
}

}  // namespace plectrel
