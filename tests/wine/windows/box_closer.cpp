// Waits for a message box with the given title, prints what it shows, and presses its OK button:
//   box_closer.exe TITLE
// Output: "title TITLE", then one line per control in the box: "text TEXT" for the message,
// "button ID TEXT" for each button, "icon" for an icon. Exit status 0 when a box was closed, 1
// when none appeared within 60 seconds.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Message boxes are dialogs of this window class.
constexpr const char* kDialogClass = "#32770";

void print_control(HWND control) {
  char class_name[64] = {};
  char text[8192] = {};
  GetClassNameA(control, class_name, sizeof class_name);
  GetWindowTextA(control, text, sizeof text);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  if (std::strcmp(class_name, "Button") == 0) {
    std::printf("button %d %s\n", GetDlgCtrlID(control), text);
  } else if (std::strcmp(class_name, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    std::printf("icon\n");
  } else if (std::strcmp(class_name, "Static") == 0) {
    std::printf("text %s\n", text);
  } else {
    std::printf("control %s %s\n", class_name, text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: box_closer TITLE\n");
    return 2;
  }
  const char* title = argv[1];
  constexpr int kPollMilliseconds = 50;
  for (int waited = 0; waited < 60000; waited += kPollMilliseconds) {
    // The box exists before it is filled in: its text, icon and buttons are set while it
    // initialises, and it is shown only after that. Read it once it is visible.
    HWND box = FindWindowA(kDialogClass, title);
    if (box == nullptr || !IsWindowVisible(box)) {
      Sleep(kPollMilliseconds);
      continue;
    }
    std::printf("title %s\n", title);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      print_control(child);
    }
    std::fflush(stdout);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  return 1;
}
