// The virtual device's creation where it cannot be made: each failure says which node and what
// the system answered. Creating one needs /dev/uinput in a real kernel: the VM test does that.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/linux/uinput_device.hpp"
#include "platform/linux/vk_to_linux_key.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

TEST(UinputDevice, ANodeThatCannotMakeADeviceIsRefusedWithTheSystemsAnswer) {
  testing::TempDir dir;
  const std::string absent = dir.file("uinput");
  struct Case {
    std::string node;
    std::string message_start;
  };
  const Case cases[] = {
      // Opened, but every ioctl of uinput is refused.
      {"/dev/null", "cannot create the virtual input device on /dev/null: Inappropriate ioctl"},
      {absent, "cannot open " + absent + ": No such file or directory\nThe uinput kernel module"},
  };
  const auto keys = sendable_linux_keys();
  for (const Case& c : cases) {
    const auto device = UinputDevice::create(c.node, kVirtualDeviceName, keys);
    ASSERT_FALSE(device) << c.node;
    EXPECT_TRUE(device.error().message.starts_with(c.message_start)) << device.error().message;
  }
}

}  // namespace
}  // namespace plectrel
