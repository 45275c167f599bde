#include "app/console.hpp"

#include "app/startup.hpp"

namespace plectrel {

Console console_for(ConsoleStyle style, RunMode mode, std::ostream& out, std::ostream& err) {
  // The --check report is what --check is asked for; the dump is the text --dump is asked for,
  // so its messages stand aside on standard error in both styles.
  const bool messages_are_output =
      style == ConsoleStyle::Banner ? mode != RunMode::Dump : mode == RunMode::Check;
  return Console{style, messages_are_output ? out : err, err};
}

void greet(const Console& console) {
  if (console.style == ConsoleStyle::Banner) {
    print_banner(console.messages);
  } else {
    console.diagnostics.information("plectrel " PLECTREL_VERSION "\n");
  }
}

}  // namespace plectrel
