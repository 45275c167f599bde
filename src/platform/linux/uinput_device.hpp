#pragma once
// The virtual input device: one keyboard-and-pointer created through /dev/uinput, which every
// program of the system (console, X11, Wayland) takes for a real one.
#include <linux/input.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.hpp"
#include "platform/linux/unique_fd.hpp"

namespace plectrel {

inline constexpr const char* kUinputNode = "/dev/uinput";
inline constexpr const char* kVirtualDeviceName = "Plectrel chord keyboard";

// What a failed open of the uinput node means to the user, and what to do about it.
std::string uinput_open_error_message(const std::string& node, int error_number);

class UinputDevice {
 public:
  // A device named `name` with these keys, the left, right and middle buttons, and relative X
  // and Y motion.
  static Result<std::unique_ptr<UinputDevice>> create(const std::string& node,
                                                      const std::string& name,
                                                      std::span<const std::uint16_t> keys);
  UinputDevice(const UinputDevice&) = delete;
  UinputDevice& operator=(const UinputDevice&) = delete;
  ~UinputDevice();

  // One event (EV_KEY, EV_REL) of the frame that end_frame ends with its SYN_REPORT and writes
  // in one write(): a reader of the device is woken by the SYN_REPORT only, so the events before
  // it need not cost a system call each. Write failures are not reported: like the Windows
  // services, sending input has no result.
  void send(std::uint16_t type, std::uint16_t code, std::int32_t value);
  void end_frame();

 private:
  // `fd`: the node on which the device was created.
  explicit UinputDevice(UniqueFd fd);
  void wait_until_settled();
  // Writes out the events gathered.
  void write_frame();

  UniqueFd fd_;  // closed after the destructor has destroyed the device
  std::chrono::steady_clock::time_point settled_at_;
  bool settled_ = false;
  std::array<input_event, 8> frame_{};  // a frame has at most three events and its SYN_REPORT
  std::size_t frame_size_ = 0;
};

}  // namespace plectrel
