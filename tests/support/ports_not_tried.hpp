#pragma once
// The end of the "not detected" report on the machine the tests run on: the serial ports it has
// besides those tried, which depend on the machine, as the driver names them.
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial_port_list.hpp"
#include "report/port_listing.hpp"

namespace plectrel::testing {

inline std::vector<std::string> with_ports_not_tried(std::vector<std::string> report,
                                                     const std::vector<std::string>& tried) {
  std::ostringstream tail;
  report_ports_not_tried(list_serial_ports(), tried, tail);
  std::istringstream lines(tail.str());
  for (std::string line; std::getline(lines, line);) report.push_back(line);
  return report;
}

}  // namespace plectrel::testing
