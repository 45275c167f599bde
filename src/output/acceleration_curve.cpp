// The acceleration curve: small tilts pass almost unchanged, so the pointer can be placed
// precisely; larger ones are compressed towards a top speed of 90.
#include <algorithm>
#include <array>
#include <cstdint>

#include "output/tilt_history.hpp"

namespace plectrel {
namespace {

constexpr int kCurveSize = 256;

// Indices first..last share one value.
struct Plateau {
  int first;
  int last;
  std::uint16_t value;
};

// Above index 52 the curve is a staircase of plateaus.
constexpr Plateau kPlateaus[] = {
    {53, 54, 57},   {55, 56, 58},   {57, 58, 59},   {59, 60, 60},   {61, 63, 61},   {64, 65, 62},
    {66, 69, 63},   {70, 71, 64},   {72, 75, 65},   {76, 79, 66},   {80, 83, 67},   {84, 86, 68},
    {87, 92, 69},   {93, 96, 70},   {97, 102, 71},  {103, 109, 72}, {110, 114, 73}, {115, 123, 74},
    {124, 130, 75}, {131, 141, 76}, {142, 155, 77}, {156, 172, 78}, {173, 178, 79}, {179, 181, 80},
    {182, 185, 81}, {186, 187, 82}, {188, 189, 83}, {190, 191, 84}, {192, 193, 85}, {194, 195, 86},
    {196, 197, 87}, {198, 199, 88}, {200, 203, 89}, {204, 255, 90},
};

constexpr bool plateaus_cover_53_to_255() {
  int next = 53;
  for (const Plateau& p : kPlateaus) {
    if (p.first != next || p.last < p.first) return false;
    next = p.last + 1;
  }
  return next == kCurveSize;
}
static_assert(plateaus_cover_53_to_255());

constexpr std::array<std::uint16_t, kCurveSize> build_curve() {
  std::array<std::uint16_t, kCurveSize> curve{};
  for (int i = 0; i <= 7; ++i) curve[i] = static_cast<std::uint16_t>(i);
  curve[8] = 9;
  curve[9] = 11;
  curve[10] = 13;
  curve[11] = 15;
  for (int i = 12; i <= 52; ++i) curve[i] = static_cast<std::uint16_t>(i + 4);
  for (const Plateau& p : kPlateaus) {
    for (int i = p.first; i <= p.last; ++i) curve[i] = p.value;
  }
  return curve;
}

constexpr std::array<std::uint16_t, kCurveSize> kCurve = build_curve();

constexpr bool never_decreases(const std::array<std::uint16_t, kCurveSize>& curve) {
  for (int i = 1; i < kCurveSize; ++i) {
    if (curve[i] < curve[i - 1]) return false;
  }
  return true;
}
static_assert(never_decreases(kCurve) && kCurve[0] == 0 && kCurve[kCurveSize - 1] == 90);

}  // namespace

std::int32_t accelerate(std::int32_t smoothed) {
  // Three successive extreme readings smooth to 256, one past the last index.
  const std::int32_t index = std::clamp(smoothed, 0, kCurveSize - 1);
  return kCurve[static_cast<std::size_t>(index)];
}

}  // namespace plectrel
