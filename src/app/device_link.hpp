#pragma once
// The serial link: search the ports for the device, then read its bytes until the program is
// asked to stop, re-opening the device whenever it goes away.
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/driver_watcher.hpp"
#include "app/packet_pump.hpp"
#include "base/message_sink.hpp"
#include "platform/process_events.hpp"
#include "platform/serial_port.hpp"
#include "platform/serial_port_list.hpp"

namespace plectrel {

// How often a lost device is looked for again.
inline constexpr std::chrono::milliseconds kReconnectInterval{1000};

// Where the link tells the user how it fares.
struct LinkReports {
  MessageSink messages;
  // When no port passed the probe, after the report in `messages` (may be empty).
  std::function<void()> alert_not_detected;
  // The serial ports present, for the report to name those it did not try (may be empty).
  std::function<std::vector<PresentSerialPort>()> list_serial_ports;
  // Told each time the link changes, beside the messages (may be null).
  DriverWatcher* watcher = nullptr;
};

// Finds the device on the first of `ports` that passes the probe and feeds its bytes to the
// pump; with WhenAbsent::Wait, a device not found at first is looked for once per interval until
// it is. Returns the process's exit status: 0 when a stop was requested, 1 when no device was
// found (WhenAbsent::Stop) or its reads could not be made to wait for data.
int run_device_link(const std::vector<std::string>& ports, SerialPort* port, PacketPump& pump,
                    ProcessEvents& events, const LinkReports& reports, WhenAbsent when_absent);

}  // namespace plectrel
