// The soak: a long random session (default 1,000,000 packets) through the framer and the packet
// handler with the rich keymap, every invariant checked after every packet (a broken one
// aborts). Run under the sanitizer build it also proves the path free of memory errors,
// undefined behaviour and leaks. The resident memory is sampled from packet 10,000 on, and its
// anonymous part (the heap, stacks and data: where a leak shows) must not grow at all. The
// file-backed part is printed too: it may grow a little as library code runs for the first time
// late in the run, which is no leak.
//
//   plectrel_soak [PACKETS [SEED]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/support/checked_driver.hpp"
#include "soak/resident_memory.hpp"
#include "soak/session_generator.hpp"

namespace plectrel::soak {
namespace {

constexpr long long kWarmUpPackets = 10'000;
constexpr long long kSampleEvery = 50'000;
struct MemoryWatch {
  ResidentMemory baseline;
  ResidentMemory highest;

  void sample(long long packets) {
    if (packets < kWarmUpPackets) return;
    const ResidentMemory now = resident_memory();
    if (baseline.total < 0) baseline = now;
    highest.total = std::max(highest.total, now.total);
    highest.anonymous = std::max(highest.anonymous, now.anonymous);
  }
  std::int64_t anonymous_growth() const { return highest.anonymous - baseline.anonymous; }
};

long long kibibytes(std::int64_t bytes) {
  return static_cast<long long>(bytes / 1024);
}

// Every bound chord code of the keymap was typed at least once: the session reached every kind
// of binding.
int unreached_bindings(const fuzzing::RichKeymapSetup& setup) {
  int unreached = 0;
  for (ChordCode code = 1; code <= kMaxChordCode; ++code) {
    if (setup.keymaps.table.lookup(code) == nullptr) continue;
    if (setup.input.emitted_chords().test(static_cast<std::size_t>(code))) continue;
    std::printf("binding of chord 0x%04x never typed\n", static_cast<unsigned>(code));
    ++unreached;
  }
  return unreached;
}

int run(long long wanted_packets, std::uint32_t seed) {
  fuzzing::RichKeymapSetup setup;
  fuzzing::CheckedDriver driver(setup);
  SessionGenerator session(setup.keymaps.table, seed);
  std::vector<std::uint8_t> bytes;
  bytes.resize(1 << 16);  // far more than one gesture, so it never grows; its pages are touched
  bytes.clear();
  MemoryWatch memory;
  long long next_sample = kWarmUpPackets;
  while (driver.packets() < wanted_packets) {
    bytes.clear();
    session.next_gesture(bytes);
    for (std::uint8_t byte : bytes) driver.push(byte);
    if (driver.packets() >= next_sample) {
      memory.sample(driver.packets());
      next_sample += kSampleEvery;
    }
  }
  memory.sample(driver.packets());
  driver.stop();  // aborts if anything stays down

  const auto& totals = setup.input.totals();
  std::printf("packets %lld, chords %lld, key events %lld, moves %lld, button events %lld\n",
              driver.packets(), totals.chords, totals.keys, totals.moves, totals.buttons);
  std::printf(
      "resident after %lld packets: %lld KiB (%lld KiB anonymous); highest later: %lld KiB "
      "(%lld KiB anonymous)\n",
      kWarmUpPackets, kibibytes(memory.baseline.total), kibibytes(memory.baseline.anonymous),
      kibibytes(memory.highest.total), kibibytes(memory.highest.anonymous));
  int failures = unreached_bindings(setup);
  if (totals.moves == 0 || totals.buttons == 0) {
    std::printf("the session never moved the pointer or pressed a mouse button\n");
    ++failures;
  }
  if (memory.baseline.total < 0) {
    std::printf("resident memory could not be read\n");
    ++failures;
  } else if (memory.anonymous_growth() > 0) {
    std::printf("anonymous resident memory grew by %lld KiB after the warm-up\n",
                kibibytes(memory.anonymous_growth()));
    ++failures;
  }
  std::printf("soak %s\n", failures == 0 ? "passed" : "FAILED");
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace plectrel::soak

int main(int argc, char** argv) {
  const long long packets = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
  const auto seed = static_cast<std::uint32_t>(argc > 2 ? std::atoll(argv[2]) : 9);
  return plectrel::soak::run(packets, seed);
}
