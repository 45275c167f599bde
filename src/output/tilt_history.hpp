#pragma once
// The tilt history: a ring of the last 15 samples that smooths the tilt, applies the
// acceleration curve and yields the pointer motion of mouse mode. Updated for every packet in
// both modes, so mouse mode starts from a current history.
#include <array>
#include <cstdint>

namespace plectrel {

inline constexpr int kTiltRingSize = 15;

struct TiltEntry {
  std::int32_t tx = 0;
  std::int32_t ty = 0;       // as decoded, with the invert-Y sign in force then
  std::int32_t x_delta = 0;  // this packet's ax minus the previous packet's ax
  std::int32_t y_delta = 0;
};

struct TiltHistory {
  std::array<TiltEntry, kTiltRingSize> ring{};
  std::int32_t index = 0;  // the newest entry; the first store lands at 1
  std::int32_t previous_ax = 0;
  std::int32_t previous_ay = 0;
  // 0 or 1: the sign ty is decoded with, so the ring holds ty as it was decoded. The packet
  // handler applies it and flips it when mouse mode reports the invert-Y gesture.
  std::int32_t invert_y = 0;
};

struct TiltUpdate {
  std::int32_t ax = 0;
  std::int32_t ay = 0;
  std::int32_t n = 5;  // window size for this packet's motion, 5 .. 9
};

struct PointerMotion {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

// Acceleration curve for a smoothed magnitude 0..256 (256 reads as 255).
std::int32_t accelerate(std::int32_t smoothed);

// Smooths, accelerates and stores this packet's tilt; returns ax, ay and the window size.
TiltUpdate update_tilt_history(TiltHistory& history, std::int32_t tx, std::int32_t ty);

// Motion of the last n packets: the change of ax, ay scaled by 7 / (n * divisor), truncated.
// n lies within 1 .. kTiltRingSize (update_tilt_history gives 5 .. 9); divisor is positive.
PointerMotion sum_tilt_window(const TiltHistory& history, std::int32_t n, std::int32_t divisor);

}  // namespace plectrel
