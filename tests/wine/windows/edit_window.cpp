// A standard Win32 EDIT control that takes whatever is typed, the way a user's editor would:
// it has the keyboard focus, and the system's own message handling (TranslateMessage, the
// control's window procedure) turns key events into its text. It prints "ready" once it has the
// focus; when F24 arrives, which the test's keymap types last, it prints the control's text as
// UTF-8 and ends.
#include <windows.h>

#include <cstdio>
#include <string>

#include "utf8_of.hpp"

namespace {

void print_line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::wstring text_of(HWND edit) {
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(edit, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

int main() {
  HWND window = CreateWindowExW(0, L"STATIC", L"plectrel test editor", WS_OVERLAPPEDWINDOW, 0, 0,
                                400, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 380,
                              40, window, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr || edit == nullptr) {
    print_line("cannot create the edit control");
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(edit);
  print_line(GetFocus() == edit ? "ready" : "no focus");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_KEYDOWN && message.wParam == VK_F24) {
      print_line("text " + utf8_of(text_of(edit)));
      return 0;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 1;
}
