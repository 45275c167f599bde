#pragma once
// Which stream each kind of message goes to. On Linux standard output carries only what was
// asked for (the trace, the text, the dump, the --check report) so that it can be piped, and
// everything else goes to standard error; on Windows the console window shows the banner and
// the start-up messages on standard output, as the driver has always done.
#include <ostream>

#include "app/command_line.hpp"
#include "base/message_sink.hpp"
#include "platform/platform.hpp"

namespace plectrel {

struct Console {
  ConsoleStyle style;
  MessageSink messages;     // start-up and keymap messages, the --check report
  MessageSink diagnostics;  // the program's own errors and warnings: standard error
};

Console console_for(ConsoleStyle style, const CommandLine& line, std::ostream& out,
                    std::ostream& err);

// The banner, or the line "plectrel VERSION" on standard error.
void greet(const Console& console);

}  // namespace plectrel
