#include "app/device_link.hpp"

#include <optional>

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

// Says why the device is not back, once for each reason in turn: a user looking at the log
// learns what to mend (a permission, a busy port, a missing adapter) without a line per attempt.
class ReasonReporter {
 public:
  ReasonReporter(const std::string& path, std::ostream& err) : path_(path), err_(err) {}

  void report(const std::string& reason) {
    if (reason == last_) return;
    err_ << "Plectrel not back on " << path_ << ": " << reason << "\n";
    last_ = reason;
  }

 private:
  const std::string& path_;
  std::ostream& err_;
  std::string last_;
};

// The device passed the probe again and its reads wait for data: the probe bytes, or why not.
Result<ProbeBytes> link_again(const std::string& path, SerialPort& port) {
  auto probed = probe_device(path, port);
  if (!probed) return probed;
  if (auto blocking = port.set_blocking_reads(); !blocking) {
    port.close();
    return Error{"cannot make reads wait for data: " + blocking.error().message};
  }
  return probed;
}

// Re-opens the device at `path` once per interval until it is linked again; the probe bytes it
// sent then, or nothing when a stop was requested first.
std::optional<ProbeBytes> reconnect(const std::string& path, SerialPort& port, std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  ReasonReporter reasons(path, err);
  for (auto attempt_due = Clock::now() + kReconnectInterval;; attempt_due += kReconnectInterval) {
    const auto now = Clock::now();
    if (attempt_due < now) attempt_due = now;  // a slow attempt does not cause a burst of them
    port.pause(std::chrono::ceil<std::chrono::milliseconds>(attempt_due - now));
    if (port.stop_requested()) return std::nullopt;
    auto linked = link_again(path, port);
    if (linked) return linked.value();
    reasons.report(linked.error().message);
  }
}

// Reads from the linked port until a stop is requested, riding out the loss of the device.
// The probe's bytes are the device's first: they are handled like every byte after them, so a
// chord typed while the port was probed is typed once.
void serve_device(const std::string& path, const ProbeBytes& probe, SerialPort& port,
                  PacketPump& pump, std::ostream& err) {
  pump.push(probe);
  while (pump_bytes(port, pump) == LinkEnd::Lost) {
    // Closed at once: a USB adapter plugged back in while its old descriptor is still open
    // comes back under another name.
    port.close();
    err << "Plectrel connection lost on " << path << ", waiting for it to come back\n";
    const auto probe_again = reconnect(path, port, err);
    if (!probe_again) return;
    err << "Plectrel reconnected on " << path << "\n";
    pump.reset_framing();
    pump.push(*probe_again);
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
  serve_device(*search.found, search.probe, *port, pump, err);
  port->close();
  return 0;
}

}  // namespace plectrel
