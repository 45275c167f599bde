// GetKeyState on Linux reads the lock LEDs of the event devices in /dev/input. Here, without
// such devices, only what must not break it; the VM test reads a real NumLock LED.
#include <gtest/gtest.h>

#include "platform/linux/keyboard_lock_state.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

TEST(UinputLockState, OffWhereNoKeyboardCanBeRead) {
  testing::TempDir dir;
  EXPECT_EQ(lock_key_state(0x90, dir.file("missing")), 0);  // no such directory
  EXPECT_EQ(lock_key_state(0x90, dir.file("")), 0);         // no event devices at all
  dir.write("event0", "not a device");                      // opens, but answers no ioctl
  dir.write("mouse0", "");
  for (std::int32_t lock_key : {0x90, 0x14, 0x91}) {
    EXPECT_EQ(lock_key_state(lock_key, dir.file("")), 0) << lock_key;
  }
}

TEST(UinputLockState, OnlyLockKeysHaveAState) {
  EXPECT_EQ(lock_key_state(0x41, "/dev/input"), 0);
  EXPECT_EQ(lock_key_state(0x10, "/dev/input"), 0);
}

}  // namespace
}  // namespace plectrel
