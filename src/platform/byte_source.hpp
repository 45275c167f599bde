#pragma once
// Where the device's bytes come from: a serial port, or a replay of recorded bytes. The packet
// loop is written once against this.
#include <cstddef>
#include <cstdint>
#include <span>

namespace plectrel {

enum class ReadOutcome {
  Byte,    // one byte delivered (read_bytes: one or more)
  NoData,  // nothing delivered (the wait ended on a stop request); try again
  Lost,    // no more bytes: the device is gone (hang-up, read error), or a replay ended
  Silent,  // a serial port only: no byte for its silence time-out (SerialPort), the source open
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The reader needs `count` more bytes before it can act on any (the rest of a packet). Only a
  // hint: a port may keep its reader asleep until that many have arrived, instead of waking it
  // for every byte of the packet; read_byte still hands out one byte per call.
  virtual void expect_bytes(std::size_t /*count*/) {}

  // One blocking one-byte read.
  virtual ReadOutcome read_byte(std::uint8_t& byte) = 0;

  // One blocking read of what has arrived, at most `buffer.size()` bytes (at least one): `count`
  // says how many it delivered (with Byte; 0 otherwise). A source that holds many bytes at once
  // (a replay file, a pipe that filled up) hands them over in one call; by default a source
  // delivers one byte per call, as read_byte does.
  virtual ReadOutcome read_bytes(std::span<std::uint8_t> buffer, std::size_t& count) {
    count = 0;
    const ReadOutcome outcome = read_byte(buffer[0]);
    if (outcome == ReadOutcome::Byte) count = 1;
    return outcome;
  }
};

}  // namespace plectrel
