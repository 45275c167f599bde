#include "core/replay.hpp"

#include <array>

namespace plectrel {

void replay_stream(std::istream& in, PacketPump& pump) {
  // Each byte is handed on as soon as it has arrived, with whatever else is already buffered: a
  // live source on standard input (a pipe from a simulator) types at once, not when a buffer
  // has filled up.
  std::array<char, 4096> chunk;
  while (in.get(chunk[0])) {
    const std::streamsize more = in.readsome(chunk.data() + 1, chunk.size() - 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
    pump.push(std::span(bytes, static_cast<std::size_t>(1 + more)));
  }
}

}  // namespace plectrel
