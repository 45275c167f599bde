// The tilt history: acceleration curve, smoothing over three samples, stored deltas, window
// sizes and window sums, with the ring's index rules and truncating division.
#include <gtest/gtest.h>

#include <vector>

#include "output/tilt_history.hpp"
#include "recognizer/packet.hpp"

namespace plectrel {
namespace {

// Pins the arithmetic that turns tilt packets into pointer motion, using numbers worked out by
// hand. The expected values hold update_tilt_history to averaging the new tilt with the two newest
// ring entries, passing the magnitude of that mean through accelerate, and storing the raw tilt
// with the change in accelerated tilt since the packet before. sum_tilt_window then adds up the
// newest stored changes and scales them. Both work on one TiltHistory whose index names the newest
// entry, so the order of updates matters, and several tests fill the ring by hand to start from a
// chosen state.
struct CurvePoint {
  std::int32_t magnitude;
  std::int32_t value;
};

// The first and last index of every stretch of the curve.
const CurvePoint kCurvePoints[] = {
    {0, 0},    {7, 7},    {8, 9},    {9, 11},   {10, 13},  {11, 15},  {12, 16},  {52, 56},
    {53, 57},  {54, 57},  {55, 58},  {56, 58},  {57, 59},  {58, 59},  {59, 60},  {60, 60},
    {61, 61},  {63, 61},  {64, 62},  {65, 62},  {66, 63},  {69, 63},  {70, 64},  {71, 64},
    {72, 65},  {75, 65},  {76, 66},  {79, 66},  {80, 67},  {83, 67},  {84, 68},  {86, 68},
    {87, 69},  {92, 69},  {93, 70},  {96, 70},  {97, 71},  {102, 71}, {103, 72}, {109, 72},
    {110, 73}, {114, 73}, {115, 74}, {123, 74}, {124, 75}, {130, 75}, {131, 76}, {141, 76},
    {142, 77}, {155, 77}, {156, 78}, {172, 78}, {173, 79}, {178, 79}, {179, 80}, {181, 80},
    {182, 81}, {185, 81}, {186, 82}, {187, 82}, {188, 83}, {189, 83}, {190, 84}, {191, 84},
    {192, 85}, {193, 85}, {194, 86}, {195, 86}, {196, 87}, {197, 87}, {198, 88}, {199, 88},
    {200, 89}, {203, 89}, {204, 90}, {255, 90}, {256, 90},
};

TEST(AccelerationCurve, HasTheListedValueAtEveryStretchBoundary) {
  for (const CurvePoint& p : kCurvePoints) {
    EXPECT_EQ(accelerate(p.magnitude), p.value) << "magnitude " << p.magnitude;
  }
}

// Together with the boundary table this fixes the flat stretches completely: 204 and 255 both give
// 90, so a curve that never falls must give 90 everywhere between them.
TEST(AccelerationCurve, NeverDecreases) {
  for (std::int32_t i = 1; i <= 256; ++i) EXPECT_LE(accelerate(i - 1), accelerate(i)) << i;
}

// A history whose newest two entries hold these tilts, as after two packets at that tilt.
TiltHistory history_holding(std::int32_t tx, std::int32_t ty) {
  TiltHistory history;
  history.ring[0] = {tx, ty, 0, 0};
  history.ring[1] = {tx, ty, 0, 0};
  // The next update writes slot 2 and averages with slots 1 and 0. The previous accelerated values
  // stay at zero, so a delta stored after this setup is not a real change between packets.
  history.index = 1;
  return history;
}

TEST(TiltHistory, ConstantTiltFromStartUpSettlesAfterThreePackets) {
  TiltHistory history;
  // The means are 30/3, 60/3 and 90/3, which the curve turns into 13, 24 and 34. Each delta is the
  // step from the value before, so the deltas add up to 34 and then stay zero.
  const std::int32_t expected_ax[] = {13, 24, 34, 34, 34};
  const std::int32_t expected_delta[] = {13, 11, 10, 0, 0};
  for (int packet = 0; packet < 5; ++packet) {
    SCOPED_TRACE(packet + 1);
    const TiltUpdate update = update_tilt_history(history, 30, 0);
    EXPECT_EQ(update.ax, expected_ax[packet]);
    EXPECT_EQ(update.ay, 0);
    EXPECT_EQ(history.index, packet + 1);
    // The index moves on before the entry is written, so after the call it names the entry of the
    // packet just handled.
    const TiltEntry& stored = history.ring[static_cast<std::size_t>(history.index)];
    EXPECT_EQ(stored.tx, 30);
    EXPECT_EQ(stored.x_delta, expected_delta[packet]);
    EXPECT_EQ(history.previous_ax, expected_ax[packet]);
  }
  EXPECT_EQ(history.ring[0].tx, 0) << "entry 0 waits for the fifteenth packet";
}

// The three calls share one history and depend on their order: by the third, the Y tilts in the
// mean are -60, 0 and 0.
TEST(TiltHistory, FirstPacketsSmoothAgainstTheZeroEntries) {
  TiltHistory history;
  EXPECT_EQ(update_tilt_history(history, 60, -60).ax, accelerate(20));  // 60 / 3
  EXPECT_EQ(update_tilt_history(history, 90, 0).ax, accelerate(50));    // (60 + 90) / 3
  EXPECT_EQ(update_tilt_history(history, 0, 0).ay, -accelerate(20));    // (-60 + 0 + 0) / 3
}

TEST(TiltHistory, SmoothingTruncatesTowardZero) {
  TiltHistory history = history_holding(-1, 2);
  const TiltUpdate update = update_tilt_history(history, -2, 2);
  EXPECT_EQ(update.ax, -1);  // -4 / 3 = -1, not -2
  EXPECT_EQ(update.ay, 2);   // 6 / 3
}

TEST(TiltHistory, NegativeTiltKeepsItsSignThroughTheCurve) {
  TiltHistory history = history_holding(-8, 8);
  const TiltUpdate update = update_tilt_history(history, -8, 8);
  EXPECT_EQ(update.ax, -9);
  EXPECT_EQ(update.ay, 9);
}

TEST(TiltHistory, ExtremeTiltReadsTheLastCurveEntry) {
  TiltHistory history = history_holding(256, -256);
  const TiltUpdate update = update_tilt_history(history, 256, -256);
  EXPECT_EQ(update.ax, 90);
  EXPECT_EQ(update.ay, -90);
  EXPECT_EQ(update.n, 9);
}

// Expected results for one tilt held steady, so that the mean of three equal samples is the tilt
// itself.
struct WindowCase {
  std::int32_t tx;
  std::int32_t ty;
  std::int32_t accelerated;  // the larger magnitude of ax, ay
  std::int32_t n;
};

// The cases sit on both sides of each step in the window size, which fits 5 + accelerated / 20: 19
// gives 5, 20 gives 6, 79 gives 8 and 80 gives 9. The mixed pairs show that either axis can
// decide, whatever its sign.
const WindowCase kWindowCases[] = {
    {0, 0, 0, 5},    {15, 0, 19, 5},  {16, 0, 20, 6},    {0, -16, 20, 6},
    {35, 0, 39, 6},  {36, 0, 40, 7},  {-7, 58, 59, 7},   {59, 3, 60, 8},
    {173, 0, 79, 8}, {179, 0, 80, 9}, {10, -204, 90, 9},
};

TEST(TiltHistory, WindowGrowsWithTheLargerAcceleratedTilt) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(::testing::Message() << "tx " << c.tx << " ty " << c.ty);
    TiltHistory history = history_holding(c.tx, c.ty);
    const TiltUpdate update = update_tilt_history(history, c.tx, c.ty);
    EXPECT_EQ(std::max(std::abs(update.ax), std::abs(update.ay)), c.accelerated);
    EXPECT_EQ(update.n, c.n);
  }
}

// The first packet goes to entry 1, so the fifteenth is the one that lands in entry 0 and the
// sixteenth overwrites the first.
TEST(TiltHistory, IndexWrapsAfterTheLastEntry) {
  TiltHistory history;
  for (int packet = 1; packet <= 15; ++packet) update_tilt_history(history, packet, 0);
  EXPECT_EQ(history.index, 0);
  EXPECT_EQ(history.ring[0].tx, 15);
  EXPECT_EQ(history.ring[14].tx, 14);
  update_tilt_history(history, 16, 0);
  EXPECT_EQ(history.index, 1);
  EXPECT_EQ(history.ring[1].tx, 16);
}

TEST(TiltHistory, SmoothingReadsAcrossTheWrap) {
  TiltHistory history;
  history.ring[14].tx = 3;
  history.ring[0].tx = 6;
  history.ring[1].tx = 1000;  // oldest entry, not part of the mean
  history.index = 0;
  // The mean is (3 + 6 + 0) / 3 = 3, from entries 14 and 0 and the new tilt, which then replaces
  // the 1000 in entry 1.
  EXPECT_EQ(update_tilt_history(history, 0, 0).ax, 3);
  EXPECT_EQ(history.index, 1);
}

// The inversion is applied when a packet is decoded, so tilts already in the ring keep their old
// sign. The means therefore run 10, -10, -30, -30, and the output turns round over three packets
// instead of jumping.
TEST(TiltHistory, InvertingYPassesThroughTheSmoothing) {
  TiltHistory history;
  const Packet still = encode_packet(0, MouseMode::Off, 0, 30);
  for (int i = 0; i < 4; ++i) {
    const DecodedPacket decoded = decode_packet(still, history.invert_y);
    update_tilt_history(history, decoded.tx, decoded.ty);
  }
  ASSERT_EQ(history.previous_ay, 34);

  history.invert_y = 1;
  const std::int32_t expected_ay[] = {13, -13, -34, -34};
  const std::int32_t expected_delta[] = {-21, -26, -21, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    const DecodedPacket decoded = decode_packet(still, history.invert_y);
    EXPECT_EQ(decoded.ty, -30);
    EXPECT_EQ(update_tilt_history(history, decoded.tx, decoded.ty).ay, expected_ay[i]);
    EXPECT_EQ(history.ring[static_cast<std::size_t>(history.index)].y_delta, expected_delta[i]);
  }
}

// A history whose newest entries, oldest first, carry these X deltas.
TiltHistory history_with_x_deltas(std::int32_t newest_index,
                                  const std::vector<std::int32_t>& deltas) {
  TiltHistory history;
  history.index = newest_index;
  // May be negative when the deltas reach back past entry 0, hence the ring size added before the
  // remainder below. With newest index 1 and six deltas it starts at -4, which becomes entry 11.
  // The list must fit in the ring.
  std::int32_t slot = newest_index - static_cast<std::int32_t>(deltas.size()) + 1;
  for (std::int32_t delta : deltas) {
    history.ring[static_cast<std::size_t>((slot++ + kTiltRingSize) % kTiltRingSize)].x_delta =
        delta;
  }
  return history;
}

// The expected motion is the sum of the window's deltas times 7, divided by the window size times
// the last argument. The third call takes only the newest two deltas, 0 and 5, giving 35 / (2 *
// 4).
TEST(SumTiltWindow, ScalesTheChangeOverTheWindow) {
  const TiltHistory rise = history_with_x_deltas(6, {0, 2, 3, 0, 5});
  EXPECT_EQ(sum_tilt_window(rise, 5, 2).dx, 7);  // 10 * 7 / 10
  EXPECT_EQ(sum_tilt_window(rise, 5, 8).dx, 1);  // 70 / 40
  EXPECT_EQ(sum_tilt_window(rise, 2, 4).dx, 4);  // 35 / 8
}

TEST(SumTiltWindow, TruncatesTowardZero) {
  const TiltHistory fall = history_with_x_deltas(3, {-3});
  EXPECT_EQ(sum_tilt_window(fall, 5, 2).dx, -2);  // -21 / 10, not -3
}

TEST(SumTiltWindow, ReadsBackAcrossTheWrapAndLeavesTheIndex) {
  TiltHistory history = history_with_x_deltas(1, {100, 1, 2, 4, 8, 16});
  // A walk in the wrong direction would pick this up, while one step too many backwards would add
  // the 100; either would spoil the sum of 31.
  history.ring[2].x_delta = 1000;  // the ring's oldest entry, just after the newest
  const PointerMotion motion = sum_tilt_window(history, 5, 1);
  EXPECT_EQ(motion.dx, 31 * 7 / 5);
  EXPECT_EQ(motion.dy, 0);
  EXPECT_EQ(history.index, 1);
}

TEST(SumTiltWindow, SumsYDeltasLikeXDeltas) {
  TiltHistory history;
  for (int i = 0; i < 4; ++i) update_tilt_history(history, 0, -30);
  // ay ran -13, -24, -34, -34: the last six packets changed it by -34.
  EXPECT_EQ(sum_tilt_window(history, 6, 2).dy, -19);  // -238 / 12
  // Six more packets at the same tilt push the earlier changes out of the window, so a steady tilt
  // ends with no motion.
  for (int i = 0; i < 6; ++i) update_tilt_history(history, 0, -30);
  EXPECT_EQ(sum_tilt_window(history, 6, 2).dy, 0);
}

}  // namespace
}  // namespace plectrel
