#include "platform/linux/terminal_wake.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

namespace plectrel {
namespace {

static_assert(sizeof(struct termios) <= 64);

int ioctl_retrying(int descriptor, unsigned long request, struct termios* settings) {
  int result;
  do {
    result = ::ioctl(descriptor, request, settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

bool TerminalWake::capture(int descriptor) {
  struct termios settings {};
  if (ioctl_retrying(descriptor, TCGETS, &settings) != 0) return false;
  std::memcpy(kernel_settings_, &settings, sizeof settings);
  return true;
}

bool TerminalWake::wake_after(int descriptor, std::size_t count) {
  struct termios settings {};
  std::memcpy(&settings, kernel_settings_, sizeof settings);
  settings.c_cc[VMIN] = static_cast<cc_t>(count);
  // VMIN is stored by the line discipline as given, so a success needs no reading back.
  return ioctl_retrying(descriptor, TCSETS, &settings) == 0;
}

}  // namespace plectrel
