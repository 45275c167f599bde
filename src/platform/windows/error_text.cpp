#include "platform/windows/error_text.hpp"

#include <iterator>

#include <windows.h>

#include "platform/windows/wide_text.hpp"

namespace plectrel {

std::string win32_error_text(std::uint32_t code) {
  // In UTF-16, as every other text of the program is UTF-8: the ANSI form would carry the
  // system language's letters in a code page that the rest of a message does not use.
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, static_cast<DWORD>(std::size(text)), nullptr);
  std::string message = utf8_text(std::wstring_view(text, length));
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
