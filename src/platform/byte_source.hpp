#pragma once
// Where the device's bytes come from: a serial port, or a replay of recorded bytes. The packet
// loop is written once against this.
#include <cstddef>
#include <cstdint>

namespace plectrel {

enum class ReadOutcome {
  Byte,    // one byte delivered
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
};

}  // namespace plectrel
