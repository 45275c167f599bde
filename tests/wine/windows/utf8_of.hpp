#pragma once
// The helpers print what they read from windows as UTF-8, for the test to compare with its own
// strings. Kept apart from the driver's own conversion, so that a fault there cannot hide here.
#include <windows.h>

#include <string>

inline std::string utf8_of(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}
