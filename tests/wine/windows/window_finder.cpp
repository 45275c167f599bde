// Waits for a top-level window of the given class and prints what it finds:
//   window_finder.exe CLASS
// Output: "found TITLE" once such a window exists. Exit status 0 when one was found, 1 when none
// appeared within 60 seconds.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_finder CLASS\n");
    return 2;
  }
  constexpr int kPollMilliseconds = 50;
  for (int waited = 0; waited < 60000; waited += kPollMilliseconds) {
    if (HWND window = FindWindowA(argv[1], nullptr)) {
      char title[256] = {};
      GetWindowTextA(window, title, sizeof title);
      std::printf("found %s\n", title);
      std::fflush(stdout);
      return 0;
    }
    Sleep(kPollMilliseconds);
  }
  return 1;
}
