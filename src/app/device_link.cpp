#include "app/device_link.hpp"

#include <optional>
#include <sstream>

#include "app/device_search.hpp"
#include "app/packet_loop.hpp"
#include "report/port_listing.hpp"

namespace plectrel {
namespace {

// One message of several lines, so that a journal files the whole report at the error's level.
void report_not_detected(const DeviceSearch& search, const LinkReports& reports) {
  std::ostringstream report;
  report << "Plectrel not detected\n";
  for (const PortFailure& failure : search.failures) {
    report << "  " << failure.path << ": " << failure.reason << "\n";
  }
  if (reports.list_serial_ports) {
    std::vector<std::string> tried;
    for (const PortFailure& failure : search.failures) tried.push_back(failure.path);
    report_ports_not_tried(reports.list_serial_ports(), tried, report);
  }
  reports.messages.error(report.str());
}

void tell_watcher(const LinkReports& reports, LinkState state, const std::string& port) {
  if (reports.watcher != nullptr) reports.watcher->link_changed(state, port);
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

// Says why the device is not back, once for each reason in turn: a user looking at the log
// learns what to mend (a permission, a busy port, a missing adapter) without a line per attempt.
class ReasonReporter {
 public:
  ReasonReporter(const std::string& path, const MessageSink& messages)
      : path_(path), messages_(messages) {}

  void report(const std::string& reason) {
    if (reason == last_) return;
    messages_.warning("Plectrel not back on " + path_ + ": " + reason + "\n");
    last_ = reason;
  }

 private:
  const std::string& path_;
  const MessageSink& messages_;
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
std::optional<ProbeBytes> reconnect(const std::string& path, SerialPort& port,
                                    ProcessEvents& events, const MessageSink& messages) {
  ReasonReporter reasons(path, messages);
  std::optional<ProbeBytes> probe;
  retry_each_interval(events, [&] {
    auto linked = link_again(path, port);
    if (linked) {
      probe = linked.value();
      return true;
    }
    reasons.report(linked.error().message);
    return false;
  });
  return probe;
}

// Searches `ports` once per interval until one passes the probe, saying so once when the
// waiting starts and once when the device is found: a service can be started before the
// keyboard is plugged in without filling its log. Nothing found when a stop was requested
// first.
DeviceSearch wait_for_device(const std::vector<std::string>& ports, SerialPort& port,
                             ProcessEvents& events, const MessageSink& messages) {
  messages.information("Plectrel: waiting for the device, looking again once a second\n");
  DeviceSearch search;
  const bool stopped = !retry_each_interval(events, [&] {
    search = find_device(ports, port, events);
    return search.found.has_value();
  });
  if (stopped) {
    port.close();
    return {};
  }
  messages.information("Plectrel found on " + *search.found + "\n");
  return search;
}

enum class SilenceEnd {
  Sending,  // bytes came back; the first is handled
  Lost,     // the port reported the device gone meanwhile
  Stopped,
};

// The device went silent while the port stayed open (a UART with no carrier never hangs up):
// everything it held is let go of and the chord that was down is forgotten, as at a loss, and
// the port waits for the device's next byte with no limit. When bytes come back they are framed
// afresh, from that first one on.
SilenceEnd ride_out_silence(const std::string& path, SerialPort& port, PacketPump& pump,
                            const ProcessEvents& events, const LinkReports& reports) {
  const MessageSink& messages = reports.messages;
  pump.start_afresh();
  messages.warning("Plectrel on " + path + " went silent\n");
  tell_watcher(reports, LinkState::Silent, path);
  for (;;) {
    if (events.stop_requested()) return SilenceEnd::Stopped;
    std::uint8_t byte = 0;
    port.expect_bytes(1);
    switch (port.read_byte(byte)) {
      case ReadOutcome::Byte:
        messages.information("Plectrel on " + path + " is sending again\n");
        tell_watcher(reports, LinkState::Connected, path);
        pump.push(byte);
        return SilenceEnd::Sending;
      case ReadOutcome::Lost:
        return SilenceEnd::Lost;
      case ReadOutcome::NoData:
      case ReadOutcome::Silent:
        break;
    }
  }
}

// Reads from the linked port until a stop is requested, riding out silences and the loss of the
// device. The probe's bytes are the device's first: they are handled like every byte after
// them, so a chord typed while the port was probed is typed once.
void serve_device(const std::string& path, const ProbeBytes& probe, SerialPort& port,
                  PacketPump& pump, ProcessEvents& events, const LinkReports& reports) {
  const MessageSink& messages = reports.messages;
  tell_watcher(reports, LinkState::Connected, path);
  pump.push(probe);
  for (;;) {
    LoopEnd end = pump_bytes(port, pump, events);
    if (end == LoopEnd::Silent) {
      const SilenceEnd silence = ride_out_silence(path, port, pump, events, reports);
      if (silence == SilenceEnd::Sending) continue;
      end = silence == SilenceEnd::Lost ? LoopEnd::Lost : LoopEnd::Stopped;
    }
    if (end == LoopEnd::Stopped) return;
    // Closed at once: a USB adapter plugged back in while its old descriptor is still open
    // comes back under another name.
    port.close();
    pump.start_afresh();
    messages.warning("Plectrel connection lost on " + path + ", waiting for it to come back\n");
    tell_watcher(reports, LinkState::Lost, path);
    const auto probe_again = reconnect(path, port, events, messages);
    if (!probe_again) return;
    messages.information("Plectrel reconnected on " + path + "\n");
    tell_watcher(reports, LinkState::Connected, path);
    // The recognizer started afresh at the loss; the device's first bytes after it are the
    // probe's.
    pump.push(*probe_again);
  }
}

}  // namespace

int run_device_link(const std::vector<std::string>& ports, SerialPort* port, PacketPump& pump,
                    ProcessEvents& events, const LinkReports& reports, WhenAbsent when_absent) {
  const MessageSink& messages = reports.messages;
  if (port == nullptr) {
    messages.error("Plectrel not detected\n  no serial port support on this platform\n");
    return 1;
  }
  tell_watcher(reports, LinkState::Searching, "");
  DeviceSearch search = find_device(ports, *port, events);
  if (events.stop_requested()) {
    port->close();
    return 0;
  }
  if (!search.found) {
    report_not_detected(search, reports);
    if (when_absent == WhenAbsent::Stop) {
      if (reports.alert_not_detected) reports.alert_not_detected();
      return 1;
    }
    search = wait_for_device(ports, *port, events, messages);
    if (!search.found) return 0;
  }
  const std::string& found = *search.found;
  if (auto blocking = port->set_blocking_reads(); !blocking) {
    messages.error("plectrel: cannot make reads on " + found +
                   " wait for data: " + blocking.error().message + "\n");
    port->close();
    return 1;
  }
  serve_device(found, search.probe, *port, pump, events, reports);
  port->close();
  return 0;
}

}  // namespace plectrel
