#pragma once
// A serial port as the device link uses it. The device search and the packet loop are written
// once against this; each OS supplies one adapter.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"
#include "platform/byte_source.hpp"

namespace plectrel {

// The probe read may take 20 ms per byte requested: 400 ms for a probe of 20 bytes, time for the
// device to send about nine bytes more than the probe needs at 2400 baud.
inline constexpr std::chrono::milliseconds kProbeTimePerByte{20};

// Lost from read_byte: the device is gone (hang-up, read error); the port must be re-opened. A
// port made for the process's events (make_serial_port) ends its waits early on a stop request:
// read_byte with NoData, read_probe with the bytes it has.
class SerialPort : public ByteSource {
 public:
  // Opens `path` read-only and exclusively; 2400 baud, 8 data bits, no parity, 1 stop bit, no
  // flow control, DTR and RTS off; reads time out after 20 ms per byte requested.
  virtual Status open(const std::string& path) = 0;

  // One read of buffer.size() bytes within the probe time-out; the number of bytes delivered.
  virtual Result<std::size_t> read_probe(std::span<std::uint8_t> buffer) = 0;

  // From now on reads wait until a byte arrives.
  virtual Status set_blocking_reads() = 0;

  // Closes the port if open and frees it for the next program. The last thing done with a port:
  // a failure leaves nothing for the caller to do, so none is reported.
  virtual void close() = 0;
};

}  // namespace plectrel
