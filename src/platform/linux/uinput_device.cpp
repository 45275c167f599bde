#include "platform/linux/uinput_device.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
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

// One ioctl of the uinput node; false with errno set when the kernel refused it. Requests that
// take no argument (UI_DEV_CREATE, UI_DEV_DESTROY) ignore the 0 passed.
template <class Argument = int>
bool uinput_ioctl(int fd, unsigned long request, Argument argument = 0) {
  int result;
  do {
    result = ::ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result >= 0;
}

// The event type and, through `code_request` (UI_SET_KEYBIT, UI_SET_RELBIT), each of its codes.
bool enable_codes(int fd, unsigned type, unsigned long code_request,
                  std::span<const std::uint16_t> codes) {
  if (!uinput_ioctl(fd, UI_SET_EVBIT, type)) return false;
  for (std::uint16_t code : codes) {
    if (!uinput_ioctl(fd, code_request, static_cast<unsigned>(code))) return false;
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
  constexpr std::uint16_t kButtons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
  constexpr std::uint16_t kAxes[] = {REL_X, REL_Y};
  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;  // vendor, product and version 0
  name.copy(setup.name, sizeof setup.name - 1);
  const bool created = enable_codes(fd.get(), EV_KEY, UI_SET_KEYBIT, keys) &&
                       enable_codes(fd.get(), EV_KEY, UI_SET_KEYBIT, kButtons) &&
                       enable_codes(fd.get(), EV_REL, UI_SET_RELBIT, kAxes) &&
                       uinput_ioctl(fd.get(), UI_DEV_SETUP, &setup) &&
                       uinput_ioctl(fd.get(), UI_DEV_CREATE);
  if (!created) {
    const int error_number = errno;
    return Error{"cannot create the virtual input device on " + node + ": " +
                 system_text(error_number)};
  }
  return std::unique_ptr<UinputDevice>(new UinputDevice(std::move(fd)));
}

UinputDevice::~UinputDevice() {
  // The kernel releases whatever is still held. Closing the node would destroy the device as
  // well; destroying it first is the order uinput documents.
  uinput_ioctl(fd_.get(), UI_DEV_DESTROY);
}

UinputDevice::UinputDevice(UniqueFd fd)
    : fd_(std::move(fd)), settled_at_(std::chrono::steady_clock::now() + kSettleTime) {}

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
  const int fd = fd_.get();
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
