#include "app/replay.hpp"

#include <streambuf>

namespace plectrel {

void replay_stream(std::istream& in, PacketPump& pump) {
  // Byte by byte from the stream buffer: a read returns what has arrived, so that a replay from
  // a pipe handles each packet when it comes rather than when a whole block has come.
  std::streambuf& bytes = *in.rdbuf();
  for (auto byte = bytes.sbumpc(); byte != std::streambuf::traits_type::eof();
       byte = bytes.sbumpc()) {
    pump.push(static_cast<std::uint8_t>(byte));
  }
}

}  // namespace plectrel
