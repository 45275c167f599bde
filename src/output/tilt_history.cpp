#include "output/tilt_history.hpp"

#include <algorithm>
#include <cstdlib>

namespace plectrel {
namespace {

// Ring positions wrap in both directions: one before 0 is the last entry. Positions are at most
// one lap away from the ring (the window never exceeds the ring).
std::int32_t wrap(std::int32_t index) {
  if (index < 0) return index + kTiltRingSize;
  if (index >= kTiltRingSize) return index - kTiltRingSize;
  return index;
}

const TiltEntry& entry_at(const TiltHistory& history, std::int32_t index) {
  return history.ring[static_cast<std::size_t>(wrap(index))];
}

// Keeps the sign of the smoothed value around the curve, which works on magnitudes.
std::int32_t accelerate_signed(std::int32_t smoothed) {
  const std::int32_t magnitude = accelerate(std::abs(smoothed));
  return smoothed < 0 ? -magnitude : magnitude;
}

// The window grows with the tilt so that fast motion is averaged over more packets.
std::int32_t window_size(std::int32_t ax, std::int32_t ay) {
  return std::max(std::abs(ax), std::abs(ay)) / 20 + 5;
}

}  // namespace

TiltUpdate update_tilt_history(TiltHistory& history, std::int32_t tx, std::int32_t ty) {
  // Mean of this sample and the two before it; integer division truncates toward zero.
  const TiltEntry& newest = entry_at(history, history.index);
  const TiltEntry& before = entry_at(history, history.index - 1);
  const std::int32_t sx = (before.tx + newest.tx + tx) / 3;
  const std::int32_t sy = (before.ty + newest.ty + ty) / 3;

  TiltUpdate update;
  update.ax = accelerate_signed(sx);
  update.ay = accelerate_signed(sy);

  history.index = wrap(history.index + 1);
  history.ring[static_cast<std::size_t>(history.index)] = {tx, ty, update.ax - history.previous_ax,
                                                           update.ay - history.previous_ay};
  history.previous_ax = update.ax;
  history.previous_ay = update.ay;

  update.n = window_size(update.ax, update.ay);
  return update;
}

PointerMotion sum_tilt_window(const TiltHistory& history, std::int32_t n, std::int32_t divisor) {
  // The deltas telescope: their sum is the change of ax (ay) over the last n packets.
  std::int32_t x_sum = 0;
  std::int32_t y_sum = 0;
  std::int32_t position = wrap(history.index - (n - 1));
  for (std::int32_t i = 0; i < n; ++i) {
    const TiltEntry& entry = history.ring[static_cast<std::size_t>(position)];
    x_sum += entry.x_delta;
    y_sum += entry.y_delta;
    position = wrap(position + 1);
  }
  return {(x_sum * 7) / (n * divisor), (y_sum * 7) / (n * divisor)};
}

}  // namespace plectrel
