#pragma once
// Which Linux input key (KEY_* of <linux/input-event-codes.h>) stands for a Windows virtual-key
// code. The virtual keys name key positions of the US keyboard: the compositor applies the
// user's layout to the Linux keys we send, just as it does for a hardware keyboard.
#include <cstdint>
#include <optional>
#include <vector>

namespace plectrel {

// The Linux key of a virtual key, or 0 (KEY_RESERVED) when no Linux key stands for it (the
// mouse-button codes, reserved and unassigned codes, IME and OEM-specific keys).
std::uint16_t linux_key_for_virtual_key(std::uint8_t virtual_key);

// The smallest virtual key whose Linux key is `linux_key`, if any.
std::optional<std::uint8_t> virtual_key_for_linux_key(std::uint16_t linux_key);

// Every Linux key some virtual key stands for, each once, in increasing order: the keys the
// virtual device must declare.
std::vector<std::uint16_t> sendable_linux_keys();

}  // namespace plectrel
