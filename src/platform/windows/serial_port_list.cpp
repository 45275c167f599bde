#include "platform/serial_port_list.hpp"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <tuple>

namespace plectrel {
namespace {

// "COM" and a number: the names the system gives serial ports among its DOS devices.
std::optional<int> com_number(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return std::nullopt;
  if (!std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isdigit(c); }))
    return std::nullopt;
  return std::stoi(name.substr(3));
}

// Every DOS device name, NUL-separated; the buffer grows until the list fits.
std::vector<std::string> dos_device_names() {
  std::vector<char> buffer(16 * 1024);
  for (;;) {
    const DWORD length = QueryDosDeviceA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length != 0) {
      std::vector<std::string> names;
      for (const char* name = buffer.data(); *name != '\0'; name += std::strlen(name) + 1) {
        names.emplace_back(name);
      }
      return names;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > 4 * 1024 * 1024) return {};
    buffer.resize(buffer.size() * 4);
  }
}

// The device behind a DOS name ("\Device\Serial0"), or empty.
std::string target_of(const std::string& name) {
  char target[1024] = {};
  if (QueryDosDeviceA(name.c_str(), target, sizeof target) == 0) return "";
  return target;
}

}  // namespace

std::vector<PresentSerialPort> list_serial_ports() {
  std::vector<std::tuple<int, PresentSerialPort>> found;
  for (const std::string& name : dos_device_names()) {
    const auto number = com_number(name);
    if (!number) continue;
    // By the name people know: the serial port opens "COM12" by its device path itself.
    found.emplace_back(*number, PresentSerialPort{name, target_of(name), {}});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::vector<PresentSerialPort> ports;
  for (auto& [number, port] : found) ports.push_back(std::move(port));
  return ports;
}

}  // namespace plectrel
