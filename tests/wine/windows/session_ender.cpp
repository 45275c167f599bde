// Ends the user's session for one program, as Windows does at log-off:
//   session_ender.exe CLASS
// Waits for a top-level window of the given class, then sends every top-level window of its
// process WM_QUERYENDSESSION and then WM_ENDSESSION (ENDSESSION_LOGOFF), and ends the process
// as soon as the last WM_ENDSESSION has been answered, as Windows may. Output: "ended" once
// done. Exit status 0 when it was done, 1 when no such window appeared within 20 seconds.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

struct Windows {
  DWORD process_id;
  std::vector<HWND> found;
};

BOOL CALLBACK note_window(HWND window, LPARAM windows) {
  auto* of = reinterpret_cast<Windows*>(windows);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == of->process_id) of->found.push_back(window);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: session_ender CLASS\n");
    return 2;
  }
  constexpr int kPollMilliseconds = 50;
  HWND window = nullptr;
  for (int waited = 0; window == nullptr && waited < 20000; waited += kPollMilliseconds) {
    window = FindWindowA(argv[1], nullptr);
    if (window == nullptr) Sleep(kPollMilliseconds);
  }
  if (window == nullptr) return 1;
  Windows windows{0, {}};
  GetWindowThreadProcessId(window, &windows.process_id);
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, windows.process_id);
  EnumWindows(note_window, reinterpret_cast<LPARAM>(&windows));
  DWORD_PTR answer = 0;
  for (HWND each : windows.found) {
    SendMessageTimeoutA(each, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
  }
  for (HWND each : windows.found) {
    SendMessageTimeoutA(each, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
  }
  if (process != nullptr) {
    TerminateProcess(process, 1);
    CloseHandle(process);
  }
  std::printf("ended\n");
  std::fflush(stdout);
  return 0;
}
