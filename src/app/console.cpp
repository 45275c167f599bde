#include "app/console.hpp"

#include "app/startup.hpp"

namespace plectrel {

Console console_for(ConsoleStyle style, const CommandLine& line, std::ostream& out,
                    std::ostream& err, SeverityMarks err_marks) {
  // The --check report is what --check is asked for. The dump and the answer of --which are the
  // text asked for in both styles, so their messages stand aside on standard error.
  // So are the trainer's screen and its report.
  const bool asked_for = line.mode == RunMode::Dump || line.mode == RunMode::Train ||
                         line.mode == RunMode::Stats || line.mode == RunMode::Which;
  const bool messages_are_output =
      style == ConsoleStyle::Banner ? !asked_for : line.mode == RunMode::Check;
  const MessageSink diagnostics(err, err_marks);
  return Console{style, messages_are_output ? MessageSink(out) : diagnostics, diagnostics};
}

void greet(const Console& console) {
  if (console.style == ConsoleStyle::Banner) {
    print_banner(console.messages);
  } else {
    console.diagnostics.information("plectrel " PLECTREL_VERSION "\n");
  }
}

}  // namespace plectrel
