/*
 * Lists serial ports, either all those given or only the ones not yet tried. For the second,
 * report_ports_not_tried filters the list through was_tried, prints the rest indented under a
 * heading and ends with a --port example built from the first of them. Both keep the order of the
 * list they are given.
 */
#include "report/port_listing.hpp"

#include <algorithm>

namespace plectrel {
namespace {

void print_port(const PresentSerialPort& port, const std::string& indent, std::ostream& out) {
  out << indent << port.path;
  if (!port.description.empty()) out << "  " << port.description;
  out << "\n";
  for (const std::string& alias : port.aliases) out << indent << "  also " << alias << "\n";
}

// A port counts as tried under its path or any alias, so one tried by alias is not offered again
// by path. Names must match exactly.
bool was_tried(const PresentSerialPort& port, const std::vector<std::string>& tried) {
  const auto named = [&](const std::string& name) {
    return std::find(tried.begin(), tried.end(), name) != tried.end();
  };
  return named(port.path) || std::any_of(port.aliases.begin(), port.aliases.end(), named);
}

}  // namespace

void print_serial_ports(const std::vector<PresentSerialPort>& ports, std::ostream& out) {
  for (const PresentSerialPort& port : ports) print_port(port, "", out);
}

void report_ports_not_tried(const std::vector<PresentSerialPort>& present,
                            const std::vector<std::string>& tried, std::ostream& err) {
  std::vector<PresentSerialPort> others;
  for (const PresentSerialPort& port : present) {
    if (!was_tried(port, tried)) others.push_back(port);
  }
  // With no port left over not even the heading is printed, and front() below relies on the list
  // not being empty.
  if (others.empty()) return;
  err << "Serial ports present but not tried:\n";
  for (const PresentSerialPort& port : others) print_port(port, "  ", err);
  // A stable name, where the system gives one, survives the adapter being plugged elsewhere.
  const PresentSerialPort& first = others.front();
  const std::string& example = first.aliases.empty() ? first.path : first.aliases.front();
  err << "To use one, name it with --port, as in: plectrel --port " << example << "\n";
}

}  // namespace plectrel
