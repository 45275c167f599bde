#pragma once
// The banner the driver prints first, word for word, as the tests expect to see it. The release
// number (MAJOR.MINOR of the project version) comes from the build like the driver's.
#include <string_view>

namespace plectrel::testing {

inline constexpr std::string_view kBanner =
    "Vennacor Plectrel NT driver (test user mode) version " PLECTREL_RELEASE "\n\n"
    "Note: This program has been stripped of all NT specific\n"
    "code, and should run on Windows 95.  The driver will quit\n"
    "when this window is closed. (Minimize for convenience)\n\n";

}  // namespace plectrel::testing
