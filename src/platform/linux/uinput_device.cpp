#include "platform/linux/uinput_device.hpp"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

namespace plectrel {
namespace {

// Programs that take input from new devices (udev, libinput in the compositor) need a moment to
// open ours; events sent before that would reach only the kernel console.
constexpr std::chrono::milliseconds kSettleTime{200};

int open_retrying(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string system_text(int error_number) {
  return std::strerror(error_number);
}

bool enable_codes(libevdev* description, unsigned type, std::span<const std::uint16_t> codes) {
  if (libevdev_enable_event_type(description, type) != 0) return false;
  for (std::uint16_t code : codes) {
    if (libevdev_enable_event_code(description, type, code, nullptr) != 0) return false;
  }
  return true;
}

}  // namespace

std::string uinput_open_error_message(const std::string& node, int error_number) {
  const std::string head = "cannot open " + node + ": " + system_text(error_number);
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return head +
             "\nThe uinput kernel module is not loaded; load it with \"modprobe uinput\" (and "
             "list it in /etc/modules-load.d/ to load it at boot).";
    case EACCES:
    case EPERM:
    case EROFS:
      return head +
             "\nThis user may not create input devices. Install the udev rule that comes with "
             "plectrel (60-plectrel-uinput.rules: KERNEL==\"uinput\", GROUP=\"input\", "
             "MODE=\"0660\") in /etc/udev/rules.d/, run \"udevadm control --reload && udevadm "
             "trigger /dev/uinput\", add the user to the input group and log in again.";
    default:
      return head;
  }
}

Result<std::unique_ptr<UinputDevice>> UinputDevice::create(const std::string& node,
                                                           const std::string& name,
                                                           std::span<const std::uint16_t> keys) {
  UniqueFd fd(open_retrying(node));
  if (!fd.valid()) return Error{uinput_open_error_message(node, errno)};
  Description description(libevdev_new());
  if (!description) return Error{"cannot describe the virtual input device: out of memory"};
  libevdev_set_name(description.get(), name.c_str());
  libevdev_set_id_bustype(description.get(), BUS_VIRTUAL);
  constexpr std::uint16_t kButtons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
  constexpr std::uint16_t kAxes[] = {REL_X, REL_Y};
  if (!enable_codes(description.get(), EV_KEY, keys) ||
      !enable_codes(description.get(), EV_KEY, kButtons) ||
      !enable_codes(description.get(), EV_REL, kAxes)) {
    return Error{"cannot describe the virtual input device"};
  }
  libevdev_uinput* created = nullptr;
  const int result = libevdev_uinput_create_from_device(description.get(), fd.get(), &created);
  if (result != 0) {
    return Error{"cannot create the virtual input device on " + node + ": " + system_text(-result)};
  }
  Device device(created);
  return std::unique_ptr<UinputDevice>(
      new UinputDevice(std::move(fd), std::move(description), std::move(device)));
}

void UinputDevice::FreeDescription::operator()(libevdev* description) const {
  libevdev_free(description);
}

void UinputDevice::DestroyDevice::operator()(libevdev_uinput* device) const {
  libevdev_uinput_destroy(device);  // the kernel releases whatever is still held
}

UinputDevice::UinputDevice(UniqueFd fd, Description description, Device device)
    : fd_(std::move(fd)),
      description_(std::move(description)),
      device_(std::move(device)),
      settled_at_(std::chrono::steady_clock::now() + kSettleTime) {}

void UinputDevice::wait_until_settled() {
  if (settled_) return;
  std::this_thread::sleep_until(settled_at_);
  settled_ = true;
}

void UinputDevice::send(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  if (frame_size_ == frame_.size()) write_frame();
  input_event& event = frame_[frame_size_++];
  event = input_event{};  // a time of zero: the kernel stamps it
  event.type = type;
  event.code = code;
  event.value = value;
}

void UinputDevice::end_frame() {
  send(EV_SYN, SYN_REPORT, 0);
  write_frame();
}

void UinputDevice::write_frame() {
  wait_until_settled();
  const int fd = libevdev_uinput_get_fd(device_.get());
  const auto* bytes = reinterpret_cast<const char*>(frame_.data());
  std::size_t left = frame_size_ * sizeof(input_event);
  frame_size_ = 0;
  while (left > 0) {
    const ssize_t written = ::write(fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace plectrel
