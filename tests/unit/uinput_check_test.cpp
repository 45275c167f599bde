// plectrel --check on Linux, whose system output is the uinput device: the layout is asked but
// no device is created, and bindings with keys that have no Linux key are warned about.
#include <gtest/gtest.h>

#include "support/driver.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

TEST(UinputCheck, WarnsAboutKeysWithoutALinuxKeyOncePerChord) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini",
                                       "0 L000 = 7, ENTER, 7\n"
                                       "SHIFT+CTRL 0L0R = 255\n"
                                       "0 0L00 = \"a\", 13, F24, NUM_ENTER\n");
  const auto result = testing::run_driver({"--check", "--layout", "us", "-f", keymap});
  EXPECT_EQ(result.status, 0) << result.err;  // warnings do not fail the check
  EXPECT_EQ(result.out,
            keymap +
                ":1: warning: chord 0 L000 (0x0001) uses virtual key 7 (0x07), which has no key "
                "on this system; it is skipped\n" +
                keymap +
                ":2: warning: chord SHIFT+CTRL 0L0R (0x09c4) uses virtual key 255 (0xff), which "
                "has no key on this system; it is skipped\n"
                "3 bindings, 0 lines rejected\n");
}

TEST(UinputCheck, LayoutOptionIsCheckedToo) {
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", "0 L000 = \"z@\"\n");
  const auto german = testing::run_driver({"--check", "--layout", "de", "-f", keymap});
  EXPECT_EQ(german.status, 0) << german.err;
  EXPECT_EQ(german.out, "1 binding, 0 lines rejected\n");

  const auto unknown = testing::run_driver({"--check", "--layout", "xx", "-f", keymap});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("unknown keyboard layout \"xx\""), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace plectrel
