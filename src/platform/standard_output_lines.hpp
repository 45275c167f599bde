#pragma once
// Standard output for lines that must never hold the program up (the paper tape of "--tape -"):
// a reader that stops reading (a pager left alone, a terminal stopped with Ctrl+S) would
// otherwise stop the typing once the pipe is full. A line is written whole when there is room
// for it now, and left out when there is none.
#include <string>
#include <string_view>

namespace plectrel {

enum class LineWritten { Whole, NoRoom, Failed };

struct LineWrite {
  LineWritten outcome = LineWritten::Whole;
  std::string reason;  // the system's, when it failed
};

LineWrite write_standard_output_line(std::string_view line);

}  // namespace plectrel
