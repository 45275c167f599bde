#pragma once
// The input services on Linux: keys and pointer motion through one uinput virtual device, the
// layout questions answered from the US layout or an XKB layout, lock states from the LEDs of
// the system's keyboards.
#include <memory>

#include "platform/input_services.hpp"
#include "platform/linux/uinput_device.hpp"
#include "platform/linux/uinput_key_translator.hpp"
#include "platform/linux/xkb_layout.hpp"
#include "platform/platform.hpp"

namespace plectrel {

class LinuxInputServices final : public InputServices {
 public:
  // Without a device (SystemInputUse::LayoutOnly) only the layout is asked; input goes nowhere.
  LinuxInputServices(const KeyboardLayout& layout, std::unique_ptr<UinputDevice> device,
                     UnicodeInput unicode_input = UnicodeInput::None,
                     std::string layout_description = {})
      : layout_(layout),
        translator_(layout),
        device_(std::move(device)),
        unicode_input_(unicode_input),
        layout_description_(std::move(layout_description)) {}

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override;
  // The layout's own level-3 key.
  void send_altgr(std::uint8_t scan_code, KeyDirection direction) override;
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override;
  void send_mouse_button(MouseButton button, KeyDirection direction) override;
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t map_type) override;
  std::int16_t VkKeyScanA(char character) override;
  // ASCII as VkKeyScanA says; a byte that is not UTF-8 read as Latin-1; every other character
  // as the layout types it, or through the Unicode entry when it has no key and one was chosen.
  CharacterTyping type_text_unit(const TextUnit& unit) override;
  // Linux has no system-wide Unicode event, and type_text_unit never answers with one, so no
  // binding holds one.
  void send_unicode(char32_t, KeyDirection) override {}
  std::int16_t GetKeyState(std::int32_t virtual_key) override;
  bool can_send_key(std::uint8_t virtual_key) override;
  std::string layout_description() const override { return layout_description_; }

 private:
  void send_changes(const KeyChanges& changes);

  KeyboardLayout layout_;
  UinputKeyTranslator translator_;
  std::unique_ptr<UinputDevice> device_;
  UnicodeInput unicode_input_;
  std::string layout_description_;
};

// The layout `options` choose (see layout_choice.hpp) and, for SystemInputUse::Synthesize, the
// virtual device on /dev/uinput.
Result<std::unique_ptr<InputServices>> open_uinput_output(const SystemInputOptions& options);

}  // namespace plectrel
