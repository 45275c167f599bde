#pragma once
// How the serial ports present are shown to the user: the list of --list-ports, and the ports a
// device search did not try, with how to name one.
#include <ostream>
#include <string>
#include <vector>

#include "platform/serial_port_list.hpp"

namespace plectrel {

// One port a line, "PATH  DESCRIPTION", its other names on lines of their own below it.
void print_serial_ports(const std::vector<PresentSerialPort>& ports, std::ostream& out);

// The end of the "not detected" report: the ports of `present` that are not among `tried` (by
// any of their names), and how to name one with --port. Nothing when every port was tried.
void report_ports_not_tried(const std::vector<PresentSerialPort>& present,
                            const std::vector<std::string>& tried, std::ostream& err);

}  // namespace plectrel
