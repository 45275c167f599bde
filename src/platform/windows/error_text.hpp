#pragma once
// The text Windows gives for an error code, for messages that a user can act on.
#include <cstdint>
#include <string>

namespace plectrel {

// The system's message for `code` (a GetLastError() value) followed by the code itself, e.g.
// "Access is denied. (error 5)".
std::string win32_error_text(std::uint32_t code);

// win32_error_text of the calling thread's last error.
std::string last_error_text();

}  // namespace plectrel
