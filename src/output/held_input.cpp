#include "output/held_input.hpp"

namespace plectrel {
namespace {

enum class ButtonEdge : std::uint8_t { Down, Up, None };

struct ButtonEvent {
  ButtonEdge edge = ButtonEdge::None;
  std::uint8_t button = 0;  // 0 left, 1 right, 2 middle
};

ButtonEvent button_event(std::uint32_t flags) {
  switch (flags) {
    case win32::MOUSEEVENTF_LEFTDOWN:
      return {ButtonEdge::Down, 0};
    case win32::MOUSEEVENTF_LEFTUP:
      return {ButtonEdge::Up, 0};
    case win32::MOUSEEVENTF_RIGHTDOWN:
      return {ButtonEdge::Down, 1};
    case win32::MOUSEEVENTF_RIGHTUP:
      return {ButtonEdge::Up, 1};
    case win32::MOUSEEVENTF_MIDDLEDOWN:
      return {ButtonEdge::Down, 2};
    case win32::MOUSEEVENTF_MIDDLEUP:
      return {ButtonEdge::Up, 2};
    default:
      return {};
  }
}

constexpr std::uint32_t kButtonUpFlags[] = {win32::MOUSEEVENTF_LEFTUP, win32::MOUSEEVENTF_RIGHTUP,
                                            win32::MOUSEEVENTF_MIDDLEUP};

}  // namespace

void HeldInput::keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code, std::uint32_t flags) {
  if ((flags & win32::KEYEVENTF_KEYUP) != 0) {
    note_release(HeldItem::Kind::Key, virtual_key);
  } else {
    note_press(HeldItem::Kind::Key, virtual_key, scan_code);
  }
  output_.keybd_event(virtual_key, scan_code, flags);
}

void HeldInput::mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) {
  if (flags == win32::MOUSEEVENTF_MOVE) {  // nearly every mouse event: straight through
    output_.mouse_event(flags, dx, dy);
    return;
  }
  const ButtonEvent event = button_event(flags);
  if (event.edge == ButtonEdge::Down) note_press(HeldItem::Kind::Button, event.button, 0);
  if (event.edge == ButtonEdge::Up) note_release(HeldItem::Kind::Button, event.button);
  output_.mouse_event(flags, dx, dy);
}

void HeldInput::release_all() {
  // Forgotten first, so that the releases going out are not looked up again.
  const std::size_t count = count_;
  count_ = 0;
  down_.fill(false);
  for (std::size_t i = count; i-- > 0;) {
    const HeldItem& item = held_[i];
    if (item.kind == HeldItem::Kind::Key) {
      output_.keybd_event(item.code, item.scan_code, win32::KEYEVENTF_KEYUP);
    } else {
      output_.mouse_event(kButtonUpFlags[item.code], 0, 0);
    }
  }
}

void HeldInput::note_press(HeldItem::Kind kind, std::uint8_t code, std::uint8_t scan_code) {
  bool& down = down_[slot_of(kind, code)];
  if (down) return;  // still down: the system sees one press, and one release lets go of it
  down = true;
  held_[count_++] = HeldItem{kind, code, scan_code};
}

void HeldInput::note_release(HeldItem::Kind kind, std::uint8_t code) {
  bool& down = down_[slot_of(kind, code)];
  if (!down) return;
  down = false;
  std::size_t i = 0;
  while (held_[i].kind != kind || held_[i].code != code) ++i;
  for (; i + 1 < count_; ++i) held_[i] = held_[i + 1];
  --count_;
}

}  // namespace plectrel
