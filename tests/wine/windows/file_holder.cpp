// Keeps a file open, shared with nobody, as a program that has it open and does not quit would
// (a virus scanner, an editor, a copy of the program that hangs):
//   file_holder.exe PATH
// Prints "held" once the file is open (or why it is not, with exit status 1), then keeps it open
// until it is ended, or for 10 minutes at most.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: file_holder PATH\n", stderr);
    return 2;
  }
  HANDLE file =
      CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(10 * 60 * 1000);
  CloseHandle(file);
  return 0;
}
