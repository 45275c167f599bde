#include "core/replay.hpp"

#include <array>

namespace plectrel {

void replay_stream(std::istream& in, PacketPump& pump) {
  std::array<char, 4096> chunk;
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
    pump.push(std::span(bytes, static_cast<std::size_t>(in.gcount())));
  }
}

}  // namespace plectrel
