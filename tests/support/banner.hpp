#pragma once
// The banner the driver prints first, word for word, as the tests expect to see it.
#include <string_view>

namespace plectrel::testing {

inline constexpr std::string_view kBanner =
    "Vennacor Plectrel NT driver (test user mode) version 2.1\n\n"
    "Note: This program has been stripped of all NT specific\n"
    "code, and should run on Windows 95.  The driver will quit\n"
    "when this window is closed. (Minimize for convenience)\n\n";

}  // namespace plectrel::testing
