#pragma once
// Finding the device: each port in turn is opened and probed; the first that passes is kept.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/probe.hpp"
#include "base/result.hpp"
#include "platform/process_events.hpp"
#include "platform/serial_port.hpp"

namespace plectrel {

struct PortFailure {
  std::string path;
  std::string reason;  // why this port is not the device, for the user
};

// The bytes of a probe that passed: the device's first bytes, to be handled like every later one.
using ProbeBytes = std::array<std::uint8_t, kProbeSize>;

struct DeviceSearch {
  std::optional<std::string> found;   // the port left open on `port`, if any passed
  ProbeBytes probe{};                 // what the probe read on it
  std::vector<PortFailure> failures;  // every port tried before it, in order
};

// Opens `path` on `port` and checks the probe read. On success the port stays open and the probe
// bytes are returned, the port's next byte being the one after them; on failure it is closed and
// the error says why.
Result<ProbeBytes> probe_device(const std::string& path, SerialPort& port);

// Tries `ports` in order until one passes the probe; stops early when a stop is requested.
DeviceSearch find_device(const std::vector<std::string>& ports, SerialPort& port,
                         const ProcessEvents& events);

}  // namespace plectrel
