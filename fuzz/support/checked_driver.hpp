#pragma once
// The packet path as the serial link drives it (framer, then handle_packet), with every
// invariant checked after every packet, over the rich keymap. Shared by the packet-stream fuzz
// target and the soak.
#include <cstdint>

#include "core/startup.hpp"
#include "fuzz/support/checking_input.hpp"
#include "fuzz/support/driver_invariants.hpp"
#include "fuzz/support/rich_keymap.hpp"
#include "recognizer/packet_framer.hpp"
#include "recognizer/packet_handler.hpp"

namespace plectrel::fuzzing {

// The checking input services and the rich keymap; only the keys it can produce are allowed.
struct RichKeymapSetup {
  RichKeymapSetup() : keymaps(input) {
    load_rich_keymap(keymaps, input);
    input.allow_only_keys_of(keymaps.table, keymaps.modifiers);
  }
  CheckingInput input;
  Keymaps keymaps;
};

class CheckedDriver {
 public:
  explicit CheckedDriver(RichKeymapSetup& setup)
      : input_(setup.input),
        services_{&setup.keymaps.table, setup.keymaps.modifiers, &setup.input, &setup.input} {}

  void push(std::uint8_t byte) {
    const auto packet = framer_.push(byte);
    if (!packet) return;
    const DriverState before = state_;
    input_.begin_packet();
    handle_packet(*packet, state_, services_);
    check_after_packet(*packet, before, state_, input_.packet_events());
    ++packets_;
  }

  long long packets() const { return packets_; }
  const DriverState& state() const { return state_; }

 private:
  CheckingInput& input_;
  OutputServices services_;
  DriverState state_;
  PacketFramer framer_;
  long long packets_ = 0;
};

}  // namespace plectrel::fuzzing
