// Writes a recording of the device's bytes, as --record keeps them, for timing --replay: the
// mixed stream of the benchmarks (typing with repeats and the Shift fallback, pointing in mouse
// mode, the lock keys), deterministic.
//
//   plectrel_make_recording PACKETS FILE
#include <cstdio>
#include <cstdlib>

#include "support/packet_streams.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plectrel_make_recording PACKETS FILE\n");
    return 2;
  }
  const auto packets = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  for (const plectrel::Packet& packet : plectrel::streams::mixed_stream(packets)) {
    std::fwrite(packet.data(), 1, packet.size(), file);
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
