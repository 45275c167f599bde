/*
 * Tries candidate serial ports one after another on a single SerialPort object and keeps the first
 * whose opening bytes pass the probe. The search hands each path to a step that opens the port,
 * reads the probe and judges it. A refusal travels back up as error text and joins the list of
 * failures.
 */
#include "app/device_search.hpp"

namespace plectrel {
namespace {

std::string short_probe_reason(std::size_t delivered) {
  const std::string window = " within " + std::to_string(kProbeTimeout.count()) + " ms";
  if (delivered == 0) return "no data" + window;
  return "only " + std::to_string(delivered) + " of " + std::to_string(kProbeSize) + " bytes" +
         window;
}

// Reads the probe and judges it; the port is left as it is.
Result<ProbeBytes> check_probe(SerialPort& port) {
  ProbeBytes probe{};
  auto delivered = port.read_probe(probe);
  if (!delivered) return Error{"read failed: " + delivered.error().message};
  // A short read is refused before judging, because the rest of the array still holds its initial
  // zeros.
  if (delivered.value() != probe.size()) return Error{short_probe_reason(delivered.value())};
  if (judge_probe(probe) != ProbeVerdict::Passed) {
    return Error{"data not in the device's packet format"};
  }
  return probe;
}

}  // namespace

Result<ProbeBytes> probe_device(const std::string& path, SerialPort& port) {
  if (auto opened = port.open(path); !opened) {
    return Error{"cannot open: " + opened.error().message};
  }
  auto probed = check_probe(port);
  if (!probed) port.close();
  return probed;
}

DeviceSearch find_device(const std::vector<std::string>& ports, SerialPort& port,
                         const ProcessEvents& events) {
  DeviceSearch search;
  for (const std::string& path : ports) {
    // A stop ends the search with `found` empty and only the ports already tried in `failures`.
    if (events.stop_requested()) break;
    auto probed = probe_device(path, port);
    if (probed) {
      search.found = path;
      search.probe = probed.value();
      break;
    }
    search.failures.push_back({path, probed.error().message});
  }
  return search;
}

}  // namespace plectrel
