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

// How long the device may send nothing once it has been streaming before it counts as gone: it
// sends 48 packets a second whatever its state, so a pause of half a second is no pause of its.
inline constexpr std::chrono::milliseconds kDefaultSilenceTimeout{500};

// The probe read may take 20 ms per byte requested: 400 ms for a probe of 20 bytes, time for the
// device to send about nine bytes more than the probe needs at 2400 baud.
inline constexpr std::chrono::milliseconds kProbeTimePerByte{20};

// Lost from read_byte: the device is gone (hang-up, read error); the port must be re-opened.
// Silent: see set_silence_timeout; the port stays open and its next byte ends the silence. A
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

  // How long a read_byte waits for a byte before it ends with Silent: a real UART never hangs
  // up when the device is unplugged or switched off, its bytes just stop. Zero: no limit (the
  // default). The limit applies from set_blocking_reads on; the probe keeps its own time-out.
  // A silence is reported once: after a Silent, read_byte waits for the next byte with no limit,
  // and that byte ends the silence (the port is still open and its settings stand). Kept across
  // open and close. The port measures each wait itself: a deadline per wait, no timer per byte.
  virtual void set_silence_timeout(std::chrono::milliseconds timeout) = 0;

  // Closes the port if open and frees it for the next program. The last thing done with a port:
  // a failure leaves nothing for the caller to do, so none is reported.
  virtual void close() = 0;
};

}  // namespace plectrel
