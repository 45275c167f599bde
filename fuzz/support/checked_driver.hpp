#pragma once
// The packet path as the serial link drives it (framer, then handle_packet), with every
// invariant checked after every packet. Shared by the packet fuzz targets and the soak.
#include <cstdint>

#include "app/startup.hpp"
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
  // `input` must allow only the keys of `keymaps` (CheckingInput::allow_only_keys_of).
  CheckedDriver(CheckingInput& input, const Keymaps& keymaps)
      : input_(input), services_{&keymaps.table, keymaps.modifiers, &input, &input} {}
  explicit CheckedDriver(RichKeymapSetup& setup) : CheckedDriver(setup.input, setup.keymaps) {}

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
