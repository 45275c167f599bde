#include "platform/linux/input_services.hpp"

#include <linux/input-event-codes.h>

#include "layout/us_layout.hpp"
#include "platform/linux/keyboard_lock_state.hpp"
#include "platform/linux/layout_choice.hpp"
#include "platform/linux/unicode_entry.hpp"
#include "platform/linux/vk_to_linux_key.hpp"

namespace plectrel {
namespace {

constexpr const char* kInputDevicesDir = "/dev/input";

// The Linux button of each mouse button, in MouseButton's order.
constexpr std::uint16_t kButtons[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};

}  // namespace

void LinuxInputServices::send_key(std::uint8_t virtual_key, std::uint8_t /*scan_code*/,
                                  KeyDirection direction) {
  // The virtual key says which key; the scan code is the US layout's and adds nothing.
  send_changes(translator_.translate(virtual_key, direction));
}

void LinuxInputServices::send_changes(const KeyChanges& changes) {
  for (const KeyChange& change : changes) {
    if (!device_) continue;
    device_->send(EV_KEY, change.linux_key, change.direction == KeyDirection::Press ? 1 : 0);
    device_->end_frame();
  }
}

void LinuxInputServices::send_altgr(std::uint8_t /*scan_code*/, KeyDirection direction) {
  send_changes(translator_.translate_altgr(direction));
}

void LinuxInputServices::send_pointer_motion(std::int32_t dx, std::int32_t dy) {
  if (!device_ || (dx == 0 && dy == 0)) return;
  if (dx != 0) device_->send(EV_REL, REL_X, dx);
  if (dy != 0) device_->send(EV_REL, REL_Y, dy);
  device_->end_frame();
}

void LinuxInputServices::send_mouse_button(MouseButton button, KeyDirection direction) {
  if (!device_) return;
  device_->send(EV_KEY, kButtons[static_cast<std::size_t>(button)],
                direction == KeyDirection::Press ? 1 : 0);
  device_->end_frame();
}

std::uint32_t LinuxInputServices::MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) {
  // Virtual keys are US key positions in every layout, so their scan codes are the US ones.
  return map_type == win32::MAPVK_VK_TO_VSC ? us_scan_code(code) : 0;
}

std::int16_t LinuxInputServices::VkKeyScanA(char character) {
  return layout_.vk_key_scan[static_cast<unsigned char>(character)];
}

CharacterTyping LinuxInputServices::type_text_unit(const TextUnit& unit) {
  // unit.value is the byte itself for a lone byte: Latin-1 has the same numbers as Unicode.
  const CharacterTyping typing = layout_.typing_of(unit.value);
  if (typing.way != TypingWay::Cannot || unit.value < 0x80) return typing;
  if (unicode_input_ == UnicodeInput::CtrlShiftU) return unicode_entry_typing(unit.value, layout_);
  return typing;
}

std::int16_t LinuxInputServices::GetKeyState(std::int32_t virtual_key) {
  return lock_key_state(virtual_key, kInputDevicesDir);
}

bool LinuxInputServices::can_send_key(std::uint8_t virtual_key) {
  return linux_key_for_virtual_key(virtual_key) != KEY_RESERVED;
}

Result<std::unique_ptr<InputServices>> open_uinput_output(const SystemInputOptions& options) {
  // The device comes first: its settle time runs from its creation, and compiling an XKB layout
  // and its Compose table takes a good part of that time, which the keys of the device do not
  // depend on.
  std::unique_ptr<UinputDevice> device;
  if (options.use == SystemInputUse::Synthesize) {
    const auto keys = sendable_linux_keys();
    auto created = UinputDevice::create(kUinputNode, kVirtualDeviceName, keys);
    if (!created) {
      // A wrong --layout is still the fault reported first, as when the layout was chosen first.
      Result<LayoutChoice> layout = choose_keyboard_layout(options);
      if (!layout) return layout.error();
      return created.error();
    }
    device = std::move(created.value());
  }
  // On an error the device is destroyed here, before the error is reported.
  Result<LayoutChoice> layout = choose_keyboard_layout(options);
  if (!layout) return layout.error();
  return std::unique_ptr<InputServices>(std::make_unique<LinuxInputServices>(
      layout.value().layout, std::move(device), options.unicode_input, layout.value().description));
}

}  // namespace plectrel
