#include "output/mouse_mode.hpp"

namespace plectrel {
namespace {

// Finger 3 selects the pointer speed; fingers 1, 2 and 4 select the buttons.
constexpr ChordCode kButtonFingers = 0xCF;
constexpr ChordCode kRightButtonChord = 0x01;   // finger 1 on L
constexpr ChordCode kMiddleButtonChord = 0x02;  // finger 1 on M
constexpr ChordCode kLeftButtonChord = 0x03;    // finger 1 on R
constexpr ChordCode kDoubleClickChord = 0x0C;   // finger 2 on R
constexpr ChordCode kInvertYChord = 0x54;       // fingers 2, 3 and 4 on L

std::int32_t speed_divisor(ChordCode code) {
  switch (finger_button(code, 2)) {
    case FingerButton::M:
      return 8;
    case FingerButton::R:
      return 4;
    default:
      return 2;
  }
}

void press(MouseButton button, InputSink& input) {
  input.send_mouse_button(button, KeyDirection::Press);
}

void release(MouseButton button, InputSink& input) {
  input.send_mouse_button(button, KeyDirection::Release);
}

// `amount` times percent / 100, rounded toward zero; the hundredths left over go into `carry`
// and are added to the next packet's, so that the scaled moves add up to the scaled travel.
std::int32_t scaled(std::int32_t amount, std::int32_t percent, std::int32_t& carry) {
  const std::int32_t hundredths = amount * percent + carry;
  const std::int32_t whole = hundredths / 100;  // toward zero
  carry = hundredths - whole * 100;
  return whole;
}

PointerMotion scaled_motion(PointerMotion motion, PointerSpeed speed) {
  if (speed.percent == 100) return motion;
  return {scaled(motion.dx, speed.percent, speed.carry.x),
          scaled(motion.dy, speed.percent, speed.carry.y)};
}

void move_pointer(const TiltHistory& tilt, std::int32_t n, std::int32_t divisor, PointerSpeed speed,
                  InputSink& input) {
  const PointerMotion motion = scaled_motion(sum_tilt_window(tilt, n, divisor), speed);
  // At the slowest speed the pointer is nudged every packet, even by nothing.
  if (motion.dx != 0 || motion.dy != 0 || divisor == 8) {
    input.send_pointer_motion(motion.dx, motion.dy);
  }
}

void double_click(MouseButtons& buttons, InputSink& input) {
  if (!buttons.left) press(MouseButton::Left, input);
  release(MouseButton::Left, input);
  press(MouseButton::Left, input);
  release(MouseButton::Left, input);
  buttons.left = 0;
}

// A press does not look at the button's state: a held button is pressed again.
void press_named_button(ChordCode code, MouseButtons& buttons, InputSink& input) {
  switch (code & kButtonFingers) {
    case kRightButtonChord:
      press(MouseButton::Right, input);
      buttons.right = 1;
      return;
    case kMiddleButtonChord:
      press(MouseButton::Middle, input);
      buttons.middle = 1;
      return;
    case kLeftButtonChord:
      press(MouseButton::Left, input);
      buttons.left = 1;
      return;
    case kDoubleClickChord:
      double_click(buttons, input);
      return;
    default:
      return;
  }
}

}  // namespace

void release_all_buttons(MouseButtons& buttons, InputSink& input) {
  if (buttons.left) release(MouseButton::Left, input);
  if (buttons.middle) release(MouseButton::Middle, input);
  if (buttons.right) release(MouseButton::Right, input);
  buttons = MouseButtons{};
}

MouseModeOutcome mouse_mode_packet(ChordCode current_code, ChordCode previous_code, bool pending,
                                   std::int32_t n, MouseButtons& buttons, const TiltHistory& tilt,
                                   PointerSpeed speed, InputSink& input) {
  move_pointer(tilt, n, speed_divisor(current_code), speed, input);
  if (!pending) return MouseModeOutcome::ChordGoesOn;

  if ((current_code & kFingerBits) == 0) {
    release_all_buttons(buttons, input);
    return MouseModeOutcome::ChordUsedUp;
  }
  if (current_code > previous_code) {
    press_named_button(current_code, buttons, input);
  } else if (current_code < previous_code && previous_code == kInvertYChord) {
    return MouseModeOutcome::InvertY;
  }
  return MouseModeOutcome::ChordGoesOn;
}

}  // namespace plectrel
