#include "platform/windows/error_text.hpp"

#include <windows.h>

namespace plectrel {

std::string win32_error_text(std::uint32_t code) {
  char text[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, static_cast<DWORD>(sizeof text), nullptr);
  std::string message(text, length);
  // The system's messages end with a line break, which would break our one-line reports.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "unknown error";
  return message + " (error " + std::to_string(code) + ")";
}

std::string last_error_text() {
  return win32_error_text(GetLastError());
}

}  // namespace plectrel
