// Handling a packet must never allocate: the driver runs for days on a stream of 48 packets a
// second, and the packet path is meant to cost the same whatever the keymap holds. Every global
// allocation function is replaced here and counts while a replay is being measured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "output/held_input.hpp"
#include "recognizer/packet_handler.hpp"
#include "support/packet_streams.hpp"

namespace {

bool counting = false;
long allocations = 0;
void* volatile escaped = nullptr;  // keeps the probe allocation from being optimized away

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (counting) ++allocations;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_aligned(size, alignment);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace plectrel {
namespace {

class CountedAllocations {
 public:
  CountedAllocations() {
    allocations = 0;
    counting = true;
  }
  ~CountedAllocations() { counting = false; }
  long count() const { return allocations; }
};

TEST(PacketPath, TheCounterSeesAnAllocation) {
  long seen = 0;
  {
    CountedAllocations counted;
    escaped = new int(7);
    seen = counted.count();
    delete static_cast<int*>(escaped);
  }
  EXPECT_EQ(seen, 1);
}

// Counts what the replay makes the driver do, so the test below is known to cover every path.
class CountingOutput final : public InputSink, public ChordObserver {
 public:
  int chords = 0, keys = 0, moves = 0, buttons = 0;
  void send_key(std::uint8_t, std::uint8_t, KeyDirection) override { ++keys; }
  void send_altgr(std::uint8_t, KeyDirection) override { ++keys; }
  void send_unicode(char32_t, KeyDirection) override { ++keys; }
  void send_pointer_motion(std::int32_t, std::int32_t) override { ++moves; }
  void send_mouse_button(MouseButton, KeyDirection) override { ++buttons; }
  void chord_emitted(ChordCode) override { ++chords; }
};

TEST(PacketPath, TheReplayTypesRepeatsPointsAndTogglesTheLatches) {
  const ChordTable table = streams::keymap_sized_table();
  CountingOutput output;
  const OutputServices services{&table, ModifierScanCodes{0x2a, 0x1d, 0x38}, &output, &output};
  DriverState state;
  int repeats = 0, latch_changes = 0, invert_changes = 0;
  for (const Packet& packet : streams::mixed_stream(10000)) {
    const DriverState before = state;
    handle_packet(packet, state, services);
    repeats += state.recognizer.hold_counter == 15 ? 1 : 0;
    latch_changes += state.keys.num_latch != before.keys.num_latch ? 1 : 0;
    invert_changes += state.tilt.invert_y != before.tilt.invert_y ? 1 : 0;
  }
  EXPECT_GT(output.chords, 500);
  EXPECT_GT(output.keys, 1000);
  EXPECT_GT(output.moves, 1000);
  EXPECT_GT(output.buttons, 50);
  EXPECT_GT(repeats, 50);
  EXPECT_GT(latch_changes, 2);
  EXPECT_GT(invert_changes, 2);
}

TEST(PacketPath, HandlingPacketsNeverAllocates) {
  const ChordTable table = streams::keymap_sized_table();
  const std::vector<Packet> packets = streams::mixed_stream(10000);
  streams::NullInput output;
  HeldInput held(output);  // as the driver types: noting what it holds down
  const OutputServices services{&table, ModifierScanCodes{0x2a, 0x1d, 0x38}, &held, nullptr};
  DriverState state;

  long seen = 0;
  {
    CountedAllocations counted;
    for (const Packet& packet : packets) {
      handle_packet(packet, state, services);
      // Let go of everything now and then, as a reload or a lost link does.
      if (state.recognizer.release_counter == 7) held.release_all();
    }
    seen = counted.count();
  }
  EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace plectrel
