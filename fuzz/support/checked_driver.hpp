#pragma once
// The packet path as the serial link drives it (framer, then handle_packet, through the record of
// held keys and buttons), with every invariant checked after every packet, and the stop checked
// to leave nothing down. Shared by the packet fuzz targets and the soak.
#include <cstdint>

#include "fuzz/support/checking_input.hpp"
#include "fuzz/support/driver_invariants.hpp"
#include "fuzz/support/rich_keymap.hpp"
#include "keymap/keymaps.hpp"
#include "output/held_input.hpp"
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
      : input_(input), held_(input), services_{&keymaps.table, keymaps.modifiers, &held_, &input} {
    require(!input.anything_down(), "a key or button down before the driver started");
  }
  explicit CheckedDriver(RichKeymapSetup& setup) : CheckedDriver(setup.input, setup.keymaps) {}

  void push(std::uint8_t byte) {
    const auto packet = framer_.push(byte);
    if (!packet) return;
    const DriverState before = state_;
    input_.begin_packet();
    handle_packet(*packet, state_, services_);
    check_after_packet(*packet, before, state_, input_.packet_events());
    check_held();
    ++packets_;
  }

  // Stops the driver as the application does: whatever it holds down is let go of, each once,
  // and then nothing is down.
  void stop() {
    input_.set_stopping(true);
    held_.release_all();
    input_.set_stopping(false);
    require(!input_.anything_down(), "a key or button still down after the driver stopped");
    require(held_.empty(), "the driver still notes something held after it let go of all");
  }

  long long packets() const { return packets_; }
  const DriverState& state() const { return state_; }

 private:
  // The driver's note of what it holds is what the system holds, no more, no less.
  void check_held() const {
    std::size_t held = 0;
    for (const HeldItem& item : held_) {
      require(item.kind == HeldItem::Kind::Key ? input_.key_down(item.code)
                                               : input_.button_down(item.code),
              "the driver notes a key or button held that the system has up");
      ++held;
    }
    require(held == input_.down_count(), "the system holds a key or button the driver forgot");
  }

  CheckingInput& input_;
  HeldInput held_;
  OutputServices services_;
  DriverState state_;
  PacketFramer framer_;
  long long packets_ = 0;
};

}  // namespace plectrel::fuzzing
