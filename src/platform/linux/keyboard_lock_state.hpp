#pragma once
// The state of a lock key (NumLock, CapsLock, ScrollLock) as GetKeyState reports it, read from
// the keyboards of the system: their LEDs show whether the lock is on, their key bits whether
// the key is held.
#include <cstdint>
#include <string>

namespace plectrel {

// GetKeyState of VK_NUMLOCK, VK_CAPITAL or VK_SCROLL: bit 0 set when some keyboard under
// `input_dir` (the /dev/input event devices) has the lock's LED on, the sign bit too when one
// has the key held; so exactly 1 means on and not held. 0 for every other virtual key, and for
// devices that cannot be opened (a user outside the input group sees none).
std::int16_t lock_key_state(std::int32_t virtual_key, const std::string& input_dir);

}  // namespace plectrel
