#include "app/device_link.hpp"

#include <optional>

#include "app/device_search.hpp"
#include "app/packet_loop.hpp"

namespace plectrel {
namespace {

void report_not_detected(const DeviceSearch& search, std::ostream& err) {
  err << "Plectrel not detected\n";
  for (const PortFailure& failure : search.failures) {
    err << "  " << failure.path << ": " << failure.reason << "\n";
  }
}

// Calls `attempt` once per interval, sleeping in between, until it succeeds. False when a stop
// was requested first.
template <typename Attempt>
bool retry_each_interval(ProcessEvents& events, Attempt attempt) {
  using Clock = std::chrono::steady_clock;
  for (auto attempt_due = Clock::now() + kReconnectInterval;; attempt_due += kReconnectInterval) {
    const auto now = Clock::now();
    if (attempt_due < now) attempt_due = now;  // a slow attempt does not cause a burst of them
    events.wait(std::chrono::ceil<std::chrono::milliseconds>(attempt_due - now));
    if (events.stop_requested()) return false;
    if (attempt()) return true;
  }
}

// Re-opens the device at `path` once per interval until it passes the probe again and its reads
// wait for data. False when a stop was requested first.
bool reconnect(const std::string& path, SerialPort& port, ProcessEvents& events) {
  return retry_each_interval(events, [&] {
    if (!probe_device(path, port)) return false;
    if (port.set_blocking_reads()) return true;
    port.close();
    return false;
  });
}

// Searches `ports` once per interval until one passes the probe, saying so once when the
// waiting starts and once when the device is found: a service can be started before the
// keyboard is plugged in without filling its log. Empty when a stop was requested first.
std::optional<std::string> wait_for_device(const std::vector<std::string>& ports, SerialPort& port,
                                           ProcessEvents& events, std::ostream& err) {
  err << "Plectrel: waiting for the device, looking again once a second\n";
  err.flush();
  std::optional<std::string> found;
  const bool stopped = !retry_each_interval(events, [&] {
    found = find_device(ports, port, events).found;
    return found.has_value();
  });
  if (stopped) {
    port.close();
    return std::nullopt;
  }
  err << "Plectrel found on " << *found << "\n";
  err.flush();
  return found;
}

// Reads from the linked port until a stop is requested, riding out the loss of the device.
void serve_device(const std::string& path, SerialPort& port, PacketPump& pump,
                  ProcessEvents& events, std::ostream& err) {
  while (pump_bytes(port, pump, events) == LoopEnd::Lost) {
    // Closed at once: a USB adapter plugged back in while its old descriptor is still open
    // comes back under another name.
    port.close();
    pump.start_afresh();
    err << "Plectrel connection lost on " << path << ", waiting for it to come back\n";
    if (!reconnect(path, port, events)) return;
    err << "Plectrel reconnected on " << path << "\n";
  }
}

}  // namespace

int run_device_link(const std::vector<std::string>& ports, SerialPort* port, PacketPump& pump,
                    ProcessEvents& events, const LinkReports& reports, WhenAbsent when_absent) {
  std::ostream& err = reports.err;
  if (port == nullptr) {
    err << "Plectrel not detected\n  no serial port support on this platform\n";
    return 1;
  }
  const DeviceSearch search = find_device(ports, *port, events);
  if (events.stop_requested()) {
    port->close();
    return 0;
  }
  std::optional<std::string> found = search.found;
  if (!found) {
    report_not_detected(search, err);
    if (when_absent == WhenAbsent::Stop) {
      if (reports.alert_not_detected) reports.alert_not_detected();
      return 1;
    }
    found = wait_for_device(ports, *port, events, err);
    if (!found) return 0;
  }
  if (auto blocking = port->set_blocking_reads(); !blocking) {
    err << "plectrel: cannot make reads on " << *found
        << " wait for data: " << blocking.error().message << "\n";
    port->close();
    return 1;
  }
  serve_device(*found, *port, pump, events, err);
  port->close();
  return 0;
}

}  // namespace plectrel
