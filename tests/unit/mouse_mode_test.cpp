// Mouse mode, driven through the packet handler with mouse-mode packets: finger chords press and
// release the mouse buttons, and changes of tilt move the pointer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "recognizer/packet_handler.hpp"
#include "support/recording_input.hpp"

namespace plectrel {
namespace {

using Lines = std::vector<std::string>;

class MouseModeTest : public ::testing::Test {
 protected:
  // One mouse-mode packet per code, all at the same tilt; the events they caused.
  Lines send(const std::vector<ChordCode>& codes, std::int32_t tx = 0, std::int32_t ty = 0) {
    input_.events.clear();
    for (ChordCode code : codes) {
      handle_packet(encode_packet(code, MouseMode::On, tx, ty), state_, services_);
    }
    return input_.events;
  }

  Lines hold(ChordCode code, int packets, std::int32_t tx, std::int32_t ty) {
    return send(std::vector<ChordCode>(static_cast<std::size_t>(packets), code), tx, ty);
  }

  ChordTable table_;
  testing::RecordingInput input_;
  OutputServices services_{&table_, obtain_modifier_scan_codes(input_), &input_, &input_};
  DriverState state_;
};

const std::string kLeftDown = "mouse left down";
const std::string kLeftUp = "mouse left up";
const std::string kMiddleDown = "mouse middle down";
const std::string kMiddleUp = "mouse middle up";
const std::string kRightDown = "mouse right down";
const std::string kRightUp = "mouse right up";
const std::string kStill = "mouse move 0 0";

struct ButtonCase {
  const char* name;
  std::vector<ChordCode> codes;
  Lines events;
  std::int32_t invert_y_after;
};

// clang-format off
const ButtonCase kButtonCases[] = {
    {"finger 1 on R held, then let go", {0x03, 0x03, 0x03, 0}, {kLeftDown, kLeftUp}, 0},
    {"finger 3 is masked and slows the pointer", {0x23, 0x23, 0},
     {kStill, kLeftDown, kStill, kLeftUp}, 0},
    {"finger 3 added presses left again", {0x03, 0x13, 0x13, 0}, {kLeftDown, kLeftDown, kLeftUp}, 0},
    {"thumb button added presses left again", {0x03, 0x103, 0}, {kLeftDown, kLeftDown, kLeftUp}, 0},
    {"L moved to M adds the middle button", {0x01, 0x02, 0},
     {kRightDown, kMiddleDown, kMiddleUp, kRightUp}, 0},
    {"R moved to L presses nothing", {0x03, 0x01, 0}, {kLeftDown, kLeftUp}, 0},
    {"all three buttons go up left, middle, right", {0x01, 0x02, 0x03, 0},
     {kRightDown, kMiddleDown, kLeftDown, kLeftUp, kMiddleUp, kRightUp}, 0},
    {"double click while left is held", {0x03, 0x0C, 0}, {kLeftDown, kLeftUp, kLeftDown, kLeftUp}, 0},
    {"double click with left up", {0x0C, 0}, {kLeftDown, kLeftUp, kLeftDown, kLeftUp}, 0},
    {"double click with finger 3 masked", {0x3C, 0}, {kLeftDown, kLeftUp, kLeftDown, kLeftUp}, 0},
    {"finger 4 spoils a button chord", {0x43, 0}, {}, 0},
    {"a thumb button alone releases the buttons", {0x03, 0x100, 0}, {kLeftDown, kLeftUp}, 0},
    {"0x54 released one finger at a time toggles invert-Y", {0x54, 0x50, 0x40, 0}, {}, 1},
    {"0x54 released at once does not toggle", {0x54, 0}, {}, 0},
    {"other shrinking codes do not toggle", {0x55, 0x51, 0}, {}, 0},
    {"shrinking through 0x54 toggles on leaving it", {0x55, 0x54, 0x50, 0}, {}, 1},
    {"after a toggle nothing is released until the code grows", {0x03, 0x54, 0x50, 0, 0x01, 0},
     {kLeftDown, kRightDown, kLeftUp, kRightUp}, 1},
};
// clang-format on

TEST_F(MouseModeTest, ChordsPressAndReleaseButtons) {
  for (const ButtonCase& c : kButtonCases) {
    SCOPED_TRACE(c.name);
    state_ = DriverState{};
    EXPECT_EQ(send(c.codes), c.events);
    EXPECT_EQ(state_.tilt.invert_y, c.invert_y_after);
    EXPECT_EQ(state_.mouse.left + state_.mouse.middle + state_.mouse.right, 0);
  }
}

TEST_F(MouseModeTest, ToggleTwiceRestoresTheAxis) {
  send({0x54, 0x50, 0});
  send({0x54, 0x44, 0});
  EXPECT_EQ(state_.tilt.invert_y, 0);
}

TEST_F(MouseModeTest, MotionlessKeyboardSendsZeroMovesOnlyAtTheSlowestSpeed) {
  struct Case {
    ChordCode code;
    std::size_t moves;
  } const cases[] = {{0x20, 4}, {0x00, 0}, {0x10, 0}, {0x30, 0}, {0x120, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    state_ = DriverState{};
    EXPECT_EQ(hold(c.code, 4, 0, 0), Lines(c.moves, kStill));
  }
}

Lines moves(std::initializer_list<const char*> amounts) {
  Lines lines;
  for (const char* amount : amounts) lines.push_back(std::string("mouse move ") + amount);
  return lines;
}

TEST_F(MouseModeTest, TiltHeldFromStartUpMovesThePointerBy116) {
  EXPECT_EQ(hold(0x00, 12, 30, 0),
            moves({"9 0", "14 0", "19 0", "19 0", "19 0", "19 0", "12 0", "5 0"}));
}

TEST_F(MouseModeTest, FingerThreeSetsTheSpeedDivisor) {
  state_ = DriverState{};
  EXPECT_EQ(hold(0x30, 10, 30, 0), moves({"4 0", "7 0", "9 0", "9 0", "9 0", "9 0", "6 0", "2 0"}));
  state_ = DriverState{};
  EXPECT_EQ(hold(0x20, 10, 30, 0),
            moves({"2 0", "3 0", "4 0", "4 0", "4 0", "4 0", "3 0", "1 0", "0 0", "0 0"}));
}

TEST_F(MouseModeTest, MovesComeBeforeButtonEvents) {
  hold(0x00, 2, 0, 0);
  EXPECT_EQ(send({0x23}, 30, 0), (Lines{"mouse move 2 0", kLeftDown}));
}

TEST_F(MouseModeTest, InvertingYReversesTheMotionFromTheNextPacket) {
  EXPECT_EQ(hold(0x00, 12, 0, 30),
            moves({"0 9", "0 14", "0 19", "0 19", "0 19", "0 19", "0 12", "0 5"}));
  EXPECT_EQ(send({0x54, 0x50}, 0, 30), Lines{});
  ASSERT_EQ(state_.tilt.invert_y, 1);
  EXPECT_EQ(hold(0x50, 10, 0, 30),
            moves({"0 -14", "0 -32", "0 -39", "0 -39", "0 -39", "0 -39", "0 -27", "0 -12"}));
}

// The total travel of a hold, in x and y, from the "mouse move" lines.
std::pair<int, int> travel(const Lines& events) {
  int x = 0;
  int y = 0;
  for (const std::string& line : events) {
    int dx = 0;
    int dy = 0;
    if (std::sscanf(line.c_str(), "mouse move %d %d", &dx, &dy) == 2) {
      x += dx;
      y += dy;
    }
  }
  return {x, y};
}

TEST_F(MouseModeTest, ThePointerSpeedScalesEveryMoveAndCarriesWhatRoundingLeaves) {
  state_.settings.pointer_speed_percent = 50;
  EXPECT_EQ(hold(0x00, 12, 30, 0),
            moves({"4 0", "7 0", "10 0", "9 0", "10 0", "9 0", "6 0", "3 0"}));
  state_ = DriverState{};
  state_.settings.pointer_speed_percent = 200;
  EXPECT_EQ(hold(0x00, 12, 30, 0),
            moves({"18 0", "28 0", "38 0", "38 0", "38 0", "38 0", "24 0", "10 0"}));
  // The 116 units of one change of tilt, scaled, with nothing lost to rounding but the last
  // fraction, the other way and on the other axis too.
  for (const int percent : {10, 33, 75, 100, 150, 1000}) {
    SCOPED_TRACE(percent);
    state_ = DriverState{};
    state_.settings.pointer_speed_percent = percent;
    EXPECT_EQ(travel(hold(0x00, 12, 30, 0)), std::make_pair(116 * percent / 100, 0));
    state_ = DriverState{};
    state_.settings.pointer_speed_percent = percent;
    EXPECT_EQ(travel(hold(0x00, 12, -30, -30)),
              std::make_pair(-116 * percent / 100, -116 * percent / 100));
  }
}

TEST_F(MouseModeTest, AtTheSlowestDivisorAScaledPointerStillSendsItsZeroMoves) {
  state_.settings.pointer_speed_percent = 10;
  EXPECT_EQ(hold(0x20, 4, 0, 0), Lines(4, kStill));
}

// Leaving mouse mode lets go of every button it holds, left, middle, right, on the first
// keyboard-mode packet, before that packet's chord steps; later keyboard packets send nothing
// more for them, and a chord carried across the change is still typed on its release.
TEST_F(MouseModeTest, TheFirstKeyboardPacketLetsGoOfTheButtons) {
  table_.store(0x03, Binding{{key_press(0x58, 0x2d), key_release(0x58, 0x2d)}});
  // Right (finger 1 on L), grown to middle (L and M); then left (R) added on top.
  EXPECT_EQ(send({0x01, 0x02, 0x03}), (Lines{kRightDown, kMiddleDown, kLeftDown}));
  input_.events.clear();
  handle_packet(encode_packet(0x03, MouseMode::Off, 0, 0), state_, services_);
  EXPECT_EQ(input_.events, (Lines{kLeftUp, kMiddleUp, kRightUp}));
  input_.events.clear();
  handle_packet(encode_packet(0x03, MouseMode::Off, 0, 0), state_, services_);
  EXPECT_EQ(input_.events, Lines{});
  handle_packet(encode_packet(0, MouseMode::Off, 0, 0), state_, services_);
  EXPECT_EQ(input_.events, (Lines{"chord 0x0003", "key down 0x58 0x2d", "key up 0x58 0x2d"}));
}

}  // namespace
}  // namespace plectrel
