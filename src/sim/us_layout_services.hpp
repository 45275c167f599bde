#pragma once
// The US layout as the simulator loads keymaps with it: layout questions are answered from the
// US tables; nothing is ever typed.
#include "platform/input_services.hpp"
#include "platform/portable/us_layout.hpp"

namespace plectrel::sim {

class UsLayoutServices final : public InputServices {
 public:
  void keybd_event(std::uint8_t, std::uint8_t, std::uint32_t) override {}
  void mouse_event(std::uint32_t, std::int32_t, std::int32_t) override {}
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t) override {
    return us_scan_code(code);
  }
  std::int16_t VkKeyScanA(char character) override { return us_vk_key_scan(character); }
  std::int16_t GetKeyState(std::int32_t) override { return 0; }
};

}  // namespace plectrel::sim
