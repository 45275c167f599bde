#include "platform/standard_output_lines.hpp"

#include <windows.h>

#include "platform/windows/error_text.hpp"

namespace plectrel {

// The console takes what it is given at once; so the line goes to it as it is.
LineWrite write_standard_output_line(std::string_view line) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD wrote = 0;
  if (!WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr) ||
      wrote != line.size()) {
    return {LineWritten::Failed, last_error_text()};
  }
  return {};
}

// A file always has room; a named pipe given as the tape is waited for, as a file is.
bool file_can_be_full(std::FILE* /*file*/) {
  return false;
}

bool file_has_no_room(std::FILE* /*file*/) {
  return false;
}

}  // namespace plectrel
