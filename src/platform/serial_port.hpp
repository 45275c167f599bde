#pragma once
// A serial port as the device link uses it. The device search and the packet loop are written
// once against this; each OS supplies one adapter.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <thread>

#include "base/result.hpp"

namespace plectrel {

// The probe read may take 20 ms per byte requested: 400 ms for a probe of 20 bytes, time for the
// device to send about nine bytes more than the probe needs at 2400 baud.
inline constexpr std::chrono::milliseconds kProbeTimePerByte{20};

enum class ReadOutcome {
  Byte,    // one byte delivered
  NoData,  // nothing delivered; try again
  Lost,    // the device is gone (hang-up, read error): the port must be re-opened
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens `path` read-only and exclusively; 2400 baud, 8 data bits, no parity, 1 stop bit, no
  // flow control, DTR and RTS off; reads time out after 20 ms per byte requested.
  virtual Status open(const std::string& path) = 0;

  // One read of buffer.size() bytes within the probe time-out; the number of bytes delivered.
  virtual Result<std::size_t> read_probe(std::span<std::uint8_t> buffer) = 0;

  // From now on reads wait until a byte arrives.
  virtual Status set_blocking_reads() = 0;

  // The reader needs `count` more bytes before it can act on any (the rest of a packet). Only a
  // hint: a port may keep its reader asleep until that many have arrived, instead of waking it
  // for every byte of the packet; read_byte still hands out one byte per call.
  virtual void expect_bytes(std::size_t /*count*/) {}

  // One blocking one-byte read.
  virtual ReadOutcome read_byte(std::uint8_t& byte) = 0;

  // Closes the port if open and frees it for the next program. The last thing done with a port:
  // a failure leaves nothing for the caller to do, so none is reported.
  virtual void close() = 0;

  // Waits before the link tries a lost device again. An adapter that learns of stop requests
  // returns early on one.
  virtual void pause(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

  // True once the program has been asked to end (SIGINT, SIGTERM, the console closed). The
  // waits end early then: read_byte with NoData, read_probe with the bytes it has, pause.
  virtual bool stop_requested() { return false; }

  // Tells the user that no port passed the probe, beyond the report on standard error. The
  // Windows adapter shows its message box and returns once the box has been closed.
  virtual void alert_not_detected() {}
};

}  // namespace plectrel
