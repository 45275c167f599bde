// Waits for a top-level window of the given class (or, with --title, of the given title) and
// prints what it finds:
//   window_finder.exe CLASS [COMMAND]
//   window_finder.exe --title TITLE
// Output: "found TITLE" once such a window exists; with COMMAND, it is then sent that menu
// command (WM_COMMAND), as a click on the menu item would. Exit status 0 when one was found, 1 when
// none appeared within 60 seconds. (A dialog gets its title only as it starts: looked for by its
// class, it may be found before it has one.)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: window_finder CLASS [COMMAND]\n");
    return 2;
  }
  constexpr int kPollMilliseconds = 50;
  for (int waited = 0; waited < 60000; waited += kPollMilliseconds) {
    const bool by_title = argc == 3 && std::strcmp(argv[1], "--title") == 0;
    if (HWND window = by_title ? FindWindowA(nullptr, argv[2]) : FindWindowA(argv[1], nullptr)) {
      char title[256] = {};
      GetWindowTextA(window, title, sizeof title);
      std::printf("found %s\n", title);
      if (argc == 3 && !by_title) PostMessageA(window, WM_COMMAND, std::atoi(argv[2]), 0);
      std::fflush(stdout);
      return 0;
    }
    Sleep(kPollMilliseconds);
  }
  return 1;
}
