/*
 * Tests a port's name character by character, in either case, and prefixes only a match.
 */
#include "platform/windows/port_path.hpp"

#include <algorithm>

namespace plectrel {
namespace {

bool is_com_port_name(const std::string& port) {
  // Without this, "COM" alone would pass, since all_of is true of no digits.
  if (port.size() < 4) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (upper(port[0]) != 'C' || upper(port[1]) != 'O' || upper(port[2]) != 'M') return false;
  return std::all_of(port.begin() + 3, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string port_device_path(const std::string& port) {
  return is_com_port_name(port) ? "\\\\.\\" + port : port;
}

}  // namespace plectrel
