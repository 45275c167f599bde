#include "platform/linux/keyboard_lock_state.hpp"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>

#include "base/win32_constants.hpp"

namespace plectrel {
namespace {

struct LockKey {
  int led;
  int key;
};

std::optional<LockKey> lock_key_of(std::int32_t virtual_key) {
  switch (virtual_key) {
    case win32::VK_NUMLOCK:
      return LockKey{LED_NUML, KEY_NUMLOCK};
    case win32::VK_CAPITAL:
      return LockKey{LED_CAPSL, KEY_CAPSLOCK};
    case win32::VK_SCROLL:
      return LockKey{LED_SCROLLL, KEY_SCROLLLOCK};
    default:
      return std::nullopt;
  }
}

constexpr std::size_t kBitsPerWord = sizeof(unsigned long) * CHAR_BIT;

// A bit array as the evdev ioctls fill it.
template <std::size_t Bits>
struct EvdevBits {
  std::array<unsigned long, (Bits + kBitsPerWord - 1) / kBitsPerWord> words{};
  bool test(int bit) const { return (words[bit / kBitsPerWord] >> (bit % kBitsPerWord)) & 1; }
};

class EventDevice {
 public:
  explicit EventDevice(const std::string& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~EventDevice() {
    if (fd_ >= 0) ::close(fd_);
  }
  EventDevice(const EventDevice&) = delete;
  EventDevice& operator=(const EventDevice&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // One of the EVIOCG* bit queries; nullopt when the ioctl fails.
  template <std::size_t Bits>
  std::optional<EvdevBits<Bits>> query(unsigned long request) const {
    EvdevBits<Bits> bits;
    if (::ioctl(fd_, request, bits.words.data()) < 0) return std::nullopt;
    return bits;
  }

 private:
  int fd_ = -1;
};

struct DeviceLockState {
  bool on = false;
  bool held = false;
};

DeviceLockState read_lock_state(const EventDevice& device, LockKey lock) {
  DeviceLockState state;
  const auto types = device.query<EV_CNT>(EVIOCGBIT(0, sizeof(EvdevBits<EV_CNT>::words)));
  if (!types) return state;
  if (types->test(EV_LED)) {
    const auto leds = device.query<LED_CNT>(EVIOCGBIT(EV_LED, sizeof(EvdevBits<LED_CNT>::words)));
    if (leds && leds->test(lock.led)) {
      const auto lit = device.query<LED_CNT>(EVIOCGLED(sizeof(EvdevBits<LED_CNT>::words)));
      state.on = lit && lit->test(lock.led);
    }
  }
  if (types->test(EV_KEY)) {
    const auto keys = device.query<KEY_CNT>(EVIOCGBIT(EV_KEY, sizeof(EvdevBits<KEY_CNT>::words)));
    if (keys && keys->test(lock.key)) {
      const auto down = device.query<KEY_CNT>(EVIOCGKEY(sizeof(EvdevBits<KEY_CNT>::words)));
      state.held = down && down->test(lock.key);
    }
  }
  return state;
}

}  // namespace

std::int16_t lock_key_state(std::int32_t virtual_key, const std::string& input_dir) {
  const auto lock = lock_key_of(virtual_key);
  if (!lock) return 0;
  DeviceLockState all;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(input_dir, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().rfind("event", 0) != 0) continue;
    const EventDevice device(entry->path().string());
    if (!device.is_open()) continue;
    const DeviceLockState state = read_lock_state(device, *lock);
    all.on = all.on || state.on;
    all.held = all.held || state.held;
  }
  constexpr std::uint16_t kHeldBits = 0xFF80;  // the sign bit and the rest of the high byte
  return static_cast<std::int16_t>((all.held ? kHeldBits : 0) | (all.on ? 1 : 0));
}

}  // namespace plectrel
