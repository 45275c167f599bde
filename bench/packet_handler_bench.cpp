// The cost of handling one packet, on the streams a user produces: typing (chords pressed, held,
// released, some repeats) and pointing in mouse mode. The output goes nowhere, so the figures
// are the driver's own work without the system's input services; like the driver, it goes
// through the record of held keys and buttons.
#include <benchmark/benchmark.h>

#include <vector>

#include "output/held_input.hpp"
#include "recognizer/packet_framer.hpp"
#include "recognizer/packet_handler.hpp"
#include "support/packet_streams.hpp"

namespace plectrel {
namespace {

constexpr std::size_t kStreamPackets = 1 << 14;

void replay(benchmark::State& bench, const std::vector<Packet>& packets) {
  const ChordTable table = streams::keymap_sized_table();
  streams::NullInput output;
  HeldInput held(output);
  const OutputServices services{&table, ModifierScanCodes{0x2a, 0x1d, 0x38}, &held, nullptr};
  DriverState state;
  std::size_t next = 0;
  for (auto _ : bench) {
    handle_packet(packets[next], state, services);
    if (++next == packets.size()) next = 0;
  }
  benchmark::DoNotOptimize(state);
  bench.SetItemsProcessed(bench.iterations());
}

// The serial link's way: the stream's bytes one at a time through the framer, each packet it
// completes handled. The figure is per packet, framing of its five bytes included.
void frame_and_replay(benchmark::State& bench, const std::vector<Packet>& packets) {
  const ChordTable table = streams::keymap_sized_table();
  streams::NullInput output;
  HeldInput held(output);
  const OutputServices services{&table, ModifierScanCodes{0x2a, 0x1d, 0x38}, &held, nullptr};
  DriverState state;
  PacketFramer framer;
  std::size_t next = 0;
  for (auto _ : bench) {
    for (std::uint8_t byte : packets[next]) {
      if (auto packet = framer.push(byte)) handle_packet(*packet, state, services);
    }
    if (++next == packets.size()) next = 0;
  }
  benchmark::DoNotOptimize(state);
  bench.SetItemsProcessed(bench.iterations());
}

void BM_HandlePacketTyping(benchmark::State& bench) {
  replay(bench, streams::typing_stream(kStreamPackets));
}
BENCHMARK(BM_HandlePacketTyping);

void BM_HandlePacketMouseMode(benchmark::State& bench) {
  replay(bench, streams::mouse_stream(kStreamPackets));
}
BENCHMARK(BM_HandlePacketMouseMode);

void BM_HandlePacketMixed(benchmark::State& bench) {
  replay(bench, streams::mixed_stream(kStreamPackets));
}
BENCHMARK(BM_HandlePacketMixed);

void BM_FrameAndHandlePacketTyping(benchmark::State& bench) {
  frame_and_replay(bench, streams::typing_stream(kStreamPackets));
}
BENCHMARK(BM_FrameAndHandlePacketTyping);

}  // namespace
}  // namespace plectrel
