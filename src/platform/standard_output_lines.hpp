#pragma once
// Lines that must never hold the program up (the paper tape of "--tape", on standard output or
// in a FIFO): a reader that stops reading (a pager left alone, a terminal stopped with Ctrl+S)
// would otherwise stop the typing once the pipe is full. A line is written whole when there is
// room for it now, and left out when there is none.
#include <cstdio>
#include <string>
#include <string_view>

namespace plectrel {

enum class LineWritten { Whole, NoRoom, Failed };

struct LineWrite {
  LineWritten outcome = LineWritten::Whole;
  std::string reason;  // the system's, when it failed
};

LineWrite write_standard_output_line(std::string_view line);

// Whether `file` (opened by its path) has a reader that can stop taking lines, a FIFO or a
// terminal; a regular file always has room. Its kind does not change, so this is asked once.
bool file_can_be_full(std::FILE* file);

// Whether a line written to `file`, one that can be full (its buffer empty), would have to wait
// for its reader now.
bool file_has_no_room(std::FILE* file);

}  // namespace plectrel
