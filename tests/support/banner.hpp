#pragma once
// What the driver prints first, word for word, as the tests expect to see it: the banner of the
// Windows console, and the one line that takes its place on standard error on Linux. The release
// number (MAJOR.MINOR of the project version) comes from the build like the driver's.
#include <string>
#include <string_view>

namespace plectrel::testing {

inline constexpr std::string_view kBanner =
    "Vennacor Plectrel NT driver (test user mode) version " PLECTREL_RELEASE
    "\n\n"
    "Note: This program has been stripped of all NT specific\n"
    "code, and should run on Windows 95.  The driver will quit\n"
    "when this window is closed. (Minimize for convenience)\n\n";

inline constexpr std::string_view kStartupLine = "plectrel " PLECTREL_VERSION "\n";

// Standard error after the start-up line, which must come first; "(no start-up line)" and all of
// it when it does not.
inline std::string after_startup_line(const std::string& err) {
  if (!err.starts_with(kStartupLine)) return "(no start-up line) " + err;
  return err.substr(kStartupLine.size());
}

}  // namespace plectrel::testing
