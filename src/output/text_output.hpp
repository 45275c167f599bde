#pragma once
// --output text: instead of synthesizing the key events, prints the text they would type on the
// US layout, a quick way to see what a keymap types.
//   - A key that types a character prints it, with Shift (and CapsLock, for letters) applied.
//   - Enter prints a line break.
//   - Backspace erases the last thing printed on the current line ("\b \b"); at the start of a
//     line it erases nothing, as in a terminal.
//   - With Control or Alt held, a key prints as <CONTROL+C>, <ALT+F4>, <CONTROL+ALT+DELETE>.
//   - Any other key prints its keymap name in angle brackets (<TAB>, <ARROW_LEFT>), or its
//     virtual-key code (<0x5b>) where the keymap has no name for it.
//   - A character typed without a key (a Unicode event) prints as itself, in UTF-8.
//   - Modifier keys, CapsLock, key releases and mouse events print nothing.
// Each character is flushed at once, so the text appears as it is typed; what one packet (or a
// replay's block of packets) types is gathered and written together once it has been handled.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "layout/us_layout_services.hpp"
#include "output/packet_output_batch.hpp"
#include "output/typed_key.hpp"

namespace plectrel {

class TextOutput final : public UsLayoutQueries, public PacketOutputBatch {
 public:
  explicit TextOutput(std::ostream& out) : out_(out) {}

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override;
  void send_unicode(char32_t character, KeyDirection direction) override;
  void send_pointer_motion(std::int32_t, std::int32_t) override {}
  void send_mouse_button(MouseButton, KeyDirection) override {}
  void packet_begins() override { gathering_ = true; }
  void packet_handled() override;

 private:
  // Hands what was written to the reader, unless a packet is being handled.
  void flush_unless_gathering();
  void print(const std::string& text);
  void erase_last();

  std::ostream& out_;
  KeyTyping typing_;
  std::vector<std::size_t> line_;  // the columns of each thing printed on the current line
  bool gathering_ = false;
};

}  // namespace plectrel
