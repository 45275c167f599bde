#include "app/device_link.hpp"

#include "app/device_search.hpp"

namespace plectrel {
namespace {

enum class LinkEnd { Stopped, Lost };

// The packet loop: one byte at a time into the pump, until the device goes away or a stop is
// requested.
LinkEnd pump_bytes(SerialPort& port, PacketPump& pump) {
  for (;;) {
    std::uint8_t byte = 0;
    // Nothing can happen before the packet is complete, so the port need not wake us earlier.
    port.expect_bytes(pump.bytes_to_finish_packet());
    switch (port.read_byte(byte)) {
      case ReadOutcome::Byte:
        pump.push(byte);
        break;
      case ReadOutcome::NoData:
        if (port.stop_requested()) return LinkEnd::Stopped;
        break;
      case ReadOutcome::Lost:
        return LinkEnd::Lost;
    }
  }
}

void report_not_detected(const DeviceSearch& search, std::ostream& err) {
  err << "Plectrel not detected\n";
  for (const PortFailure& failure : search.failures) {
    err << "  " << failure.path << ": " << failure.reason << "\n";
  }
}

// Re-opens the device at `path` once per interval until it passes the probe again and its reads
// wait for data. False when a stop was requested first.
bool reconnect(const std::string& path, SerialPort& port) {
  using Clock = std::chrono::steady_clock;
  for (auto attempt_due = Clock::now() + kReconnectInterval;; attempt_due += kReconnectInterval) {
    const auto now = Clock::now();
    if (attempt_due < now) attempt_due = now;  // a slow attempt does not cause a burst of them
    port.pause(std::chrono::ceil<std::chrono::milliseconds>(attempt_due - now));
    if (port.stop_requested()) return false;
    if (!probe_device(path, port)) continue;
    if (port.set_blocking_reads()) return true;
    port.close();
  }
}

// Reads from the linked port until a stop is requested, riding out the loss of the device.
void serve_device(const std::string& path, SerialPort& port, PacketPump& pump, std::ostream& err) {
  while (pump_bytes(port, pump) == LinkEnd::Lost) {
    // Closed at once: a USB adapter plugged back in while its old descriptor is still open
    // comes back under another name.
    port.close();
    pump.start_afresh();
    err << "Plectrel connection lost on " << path << ", waiting for it to come back\n";
    if (!reconnect(path, port)) return;
    err << "Plectrel reconnected on " << path << "\n";
  }
}

}  // namespace

int run_device_link(const std::vector<std::string>& ports, SerialPort* port, PacketPump& pump,
                    std::ostream& err) {
  if (port == nullptr) {
    err << "Plectrel not detected\n  no serial port support on this platform\n";
    return 1;
  }
  const DeviceSearch search = find_device(ports, *port);
  if (port->stop_requested()) {
    port->close();
    return 0;
  }
  if (!search.found) {
    report_not_detected(search, err);
    port->alert_not_detected();
    return 1;
  }
  if (auto blocking = port->set_blocking_reads(); !blocking) {
    err << "plectrel: cannot make reads on " << *search.found
        << " wait for data: " << blocking.error().message << "\n";
    port->close();
    return 1;
  }
  serve_device(*search.found, *port, pump, err);
  port->close();
  return 0;
}

}  // namespace plectrel
