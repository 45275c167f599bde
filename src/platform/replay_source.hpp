#pragma once
// --replay: the device's bytes read from a file, or from standard input, instead of a serial
// port. A read hands out what has arrived, so that a replay from a pipe handles each packet when
// it comes rather than when a whole block has come; every wait ends early on a stop request.
#include <string>

#include "platform/byte_source.hpp"

namespace plectrel {

// read_byte gives Lost at the end of the bytes, and when a read fails.
class ReplaySource : public ByteSource {
 public:
  // After Lost: empty at the end of the file, else the system's reason the read failed.
  virtual const std::string& read_error() const = 0;
};

}  // namespace plectrel
