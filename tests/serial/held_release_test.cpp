// The plectrel executable on a pseudo-terminal, holding a key (a binding that presses Enter and
// never releases it) or a mouse button (a drag in mouse mode): when it is stopped (SIGTERM,
// SIGINT) or the device is unplugged, the trace shows the release, once, latest press first.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/device_stream.hpp"
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::Channel;
using testing::ChildProcess;
using testing::driver_launch;
using testing::mouse_packets;
using testing::PseudoTerminal;

// Finger 1 on L types the held Enter; finger 1 on R in mouse mode holds the left button.
constexpr const char* kHeldEnterKeymap = "0 L000 = ENTER+\n";
const std::string kHoldEnter = testing::device_packets({0x01, 0x01, 0});
const std::string kHoldLeftButton = mouse_packets({0x03, 0x03, 0x03});

enum class Ending { Sigterm, Sigint, Unplug };

struct HeldCase {
  const char* name;
  std::string device_bytes;           // after the probe
  std::vector<std::string> held;      // the presses, in order
  std::vector<std::string> released;  // what the driver sends when it lets go
};

void PrintTo(const HeldCase& held, std::ostream* out) {
  *out << held.name;
}

constexpr const char* kEndingNames[] = {"Sigterm", "Sigint", "Unplug"};

void PrintTo(Ending ending, std::ostream* out) {
  *out << kEndingNames[static_cast<int>(ending)];
}

const HeldCase kHeldCases[] = {
    {"Enter", kHoldEnter, {"key down 0x0d 0x1c"}, {"key up 0x0d 0x1c"}},
    {"Drag", kHoldLeftButton, {"mouse left down"}, {"mouse left up"}},
    {"EnterThenDrag",
     kHoldEnter + kHoldLeftButton,
     {"key down 0x0d 0x1c", "mouse left down"},
     {"mouse left up", "key up 0x0d 0x1c"}},
};

// Key and mouse lines of the trace, in order.
std::vector<std::string> events(const ChildProcess& driver) {
  std::vector<std::string> seen;
  for (const auto& line : driver.lines(Channel::Out)) {
    if (line.rfind("key ", 0) == 0 || line.rfind("mouse ", 0) == 0) seen.push_back(line);
  }
  return seen;
}

class HeldRelease : public ::testing::TestWithParam<std::tuple<HeldCase, Ending>> {
 protected:
  plectrel::testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", kHeldEnterKeymap);
  const std::string link_ = dir_.file("plectrel-by-id");
};

TEST_P(HeldRelease, LetsGoOfWhatItHoldsWhenItStopsOrLosesTheDevice) {
  const auto& [held, ending] = GetParam();
  PseudoTerminal pty;
  pty.write(testing::idle_probe() + held.device_bytes);
  // Through a stable name, which the unplugging points nowhere: once the device is gone the
  // driver tries its name again, and the terminal's own name may by then be another test's.
  testing::point_link_at(link_, pty.path());
  ChildProcess driver(driver_launch({"-f", keymap_, "--output", "trace", "--port", link_}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, held.held.back()));
  ASSERT_TRUE(pty.wait_until_read());

  switch (ending) {
    case Ending::Sigterm:
      EXPECT_EQ(driver.stop_with(SIGTERM), 0);
      break;
    case Ending::Sigint:
      EXPECT_EQ(driver.stop_with(SIGINT), 0);
      break;
    case Ending::Unplug:
      testing::unplug_behind_link(link_, pty);
      ASSERT_TRUE(driver.wait_for_line(Channel::Out, held.released.back()));
      // Nothing is held any more: stopping now releases nothing again.
      EXPECT_EQ(driver.stop_with(SIGTERM), 0);
      break;
  }
  std::vector<std::string> expected = held.held;
  expected.insert(expected.end(), held.released.begin(), held.released.end());
  EXPECT_EQ(events(driver), expected);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<HeldCase, Ending>>& info) {
  return std::string(std::get<0>(info.param).name) + "On" +
         kEndingNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldRelease,
                         ::testing::Combine(::testing::ValuesIn(kHeldCases),
                                            ::testing::Values(Ending::Sigterm, Ending::Sigint,
                                                              Ending::Unplug)),
                         case_name);

// A sticky Shift: one chord leaves it down, the next lets go of it. Stopping the driver then
// sends no second release.
TEST(HeldReleaseSticky, AKeyReleasedByALaterChordIsNotReleasedAgainAtTheStop) {
  plectrel::testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 L000 = SHIFT+\n0 M000 = \"a\", SHIFT\n");
  PseudoTerminal pty;
  pty.write(testing::idle_probe() + testing::device_packets({0x01, 0x01, 0, 0x02, 0x02, 0}));
  ChildProcess driver(driver_launch({"-f", keymap, "--output", "trace", "--port", pty.path()}));
  ASSERT_TRUE(driver.wait_for_line(Channel::Out, "key up 0x10 0x2a"));
  ASSERT_TRUE(pty.wait_until_read());
  EXPECT_EQ(driver.stop_with(SIGTERM), 0);
  EXPECT_EQ(events(driver), (std::vector<std::string>{"key down 0x10 0x2a", "key down 0x41 0x1e",
                                                      "key up 0x41 0x1e", "key down 0x10 0x2a",
                                                      "key up 0x10 0x2a"}));
}

}  // namespace
}  // namespace plectrel
