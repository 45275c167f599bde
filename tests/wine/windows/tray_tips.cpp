// Reads the notification area as its host holds it: the tooltip of every icon there, from the
// tooltip controls of the window that takes Shell_NotifyIcon's requests (class Shell_TrayWnd,
// Wine's explorer). An icon that the host has shown has such a control; its text is what the
// user sees when pointing at the icon.
//
//   tray_tips.exe [WANTED]
//
// Without WANTED: prints "tip TEXT" for each icon and ends (status 0; 1 when there is no
// notification area). With WANTED: waits up to 60 seconds until an icon's tooltip is WANTED,
// then prints the tooltips as above; status 0 when it appeared, 1 when it did not (the tooltips
// seen last are printed all the same).
//
// The controls belong to another process, and a tooltip control hands its text only through a
// pointer into its own memory: the request is written into the host's memory and read back
// from there.
#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "utf8_of.hpp"

namespace {

constexpr int kTipUnits = 128;  // NOTIFYICONDATAW::szTip

struct TrayHost {
  HWND window = nullptr;
  HANDLE process = nullptr;
};

TrayHost find_tray_host() {
  TrayHost host;
  host.window = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (host.window == nullptr) return host;
  DWORD pid = 0;
  GetWindowThreadProcessId(host.window, &pid);
  host.process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  return host;
}

struct Search {
  HWND tray = nullptr;
  std::vector<HWND> tooltips;
};

BOOL CALLBACK note_tooltip(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == search->tray) {
    search->tooltips.push_back(window);
  }
  return TRUE;
}

// The text of the tool the host added to `tooltip` for an icon (its own window, id 0).
std::string tool_text(const TrayHost& host, HWND tooltip) {
  struct Request {
    TTTOOLINFOW info;
    wchar_t text[kTipUnits];
  };
  auto* remote = static_cast<Request*>(
      VirtualAllocEx(host.process, nullptr, sizeof(Request), MEM_COMMIT, PAGE_READWRITE));
  if (remote == nullptr) return "(cannot reach the notification area's memory)";
  Request request{};
  request.info.cbSize = sizeof request.info;
  request.info.hwnd = host.window;
  request.info.uId = 0;
  request.info.lpszText = remote->text;
  WriteProcessMemory(host.process, remote, &request, sizeof request, nullptr);
  SendMessageW(tooltip, TTM_GETTEXTW, kTipUnits, reinterpret_cast<LPARAM>(&remote->info));
  ReadProcessMemory(host.process, remote->text, request.text, sizeof request.text, nullptr);
  VirtualFreeEx(host.process, remote, 0, MEM_RELEASE);
  request.text[kTipUnits - 1] = L'\0';
  return utf8_of(request.text);
}

std::vector<std::string> icon_tips(const TrayHost& host) {
  Search search;
  search.tray = host.window;
  EnumWindows(note_tooltip, reinterpret_cast<LPARAM>(&search));
  std::vector<std::string> tips;
  for (HWND tooltip : search.tooltips) tips.push_back(tool_text(host, tooltip));
  return tips;
}

bool has(const std::vector<std::string>& tips, const std::string& wanted) {
  for (const auto& tip : tips) {
    if (tip == wanted) return true;
  }
  return false;
}

// The command line's argument as UTF-8, whatever the ANSI code page.
std::string wanted_text() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  const std::string wanted = count >= 2 ? utf8_of(args[1]) : "";
  LocalFree(args);
  return wanted;
}

}  // namespace

int main(int argc, char**) {
  const std::string wanted = argc >= 2 ? wanted_text() : "";
  constexpr int kPollMilliseconds = 50;
  std::vector<std::string> tips;
  bool found = argc < 2;
  bool hosted = false;
  for (int waited = 0; waited < 60000; waited += kPollMilliseconds) {
    const TrayHost host = find_tray_host();
    hosted = host.window != nullptr && host.process != nullptr;
    if (hosted) {
      tips = icon_tips(host);
      CloseHandle(host.process);
      if (argc < 2 || has(tips, wanted)) {
        found = true;
        break;
      }
    } else if (argc < 2) {
      break;
    }
    Sleep(kPollMilliseconds);
  }
  if (!hosted) std::printf("no notification area\n");
  for (const auto& tip : tips) std::printf("tip %s\n", tip.c_str());
  std::fflush(stdout);
  return found && hosted ? 0 : 1;
}
