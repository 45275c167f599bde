/*
 * Writes what key and character events type to a stream, keeping the column width of each thing
 * printed on the current line so that Backspace can erase it whole. Each print is flushed at once
 * unless a packet is being gathered; packet_handled() then flushes everything together.
 */
#include "output/text_output.hpp"

#include "base/utf8.hpp"
#include "base/win32_constants.hpp"

namespace plectrel {
namespace {

constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;

// Terminal columns of a character: two for the wide East Asian ranges and the emoji planes,
// one for the rest.
std::size_t columns_of(char32_t c) {
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

// The columns a printed text takes.
std::size_t columns_of(std::string_view text) {
  std::size_t columns = 0;
  // Each decoded unit must cover at least one byte, or the loop would not end.
  while (!text.empty()) {
    const TextUnit unit = decode_text_unit(text);
    columns += columns_of(unit.value);
    text.remove_prefix(unit.length);
  }
  return columns;
}

}  // namespace

void TextOutput::send_key(std::uint8_t virtual_key, std::uint8_t /*scan_code*/,
                          KeyDirection direction) {
  const auto typed = typing_.key_event(virtual_key, direction);
  // CapsLock is dropped only after typing_ has seen it, since it affects how later letters print.
  if (!typed || virtual_key == win32::VK_CAPITAL) return;
  // Tested before Enter and Backspace, so Control with Backspace prints its name and erases
  // nothing.
  if (typed->control || typed->alt) {
    print(std::string("<") + (typed->control ? "CONTROL+" : "") + (typed->alt ? "ALT+" : "") +
          typed->name + ">");
    return;
  }
  if (virtual_key == kEnter) {
    out_ << '\n';
    flush_unless_gathering();
    // Backspace cannot reach back into a finished line.
    line_.clear();
    return;
  }
  if (virtual_key == kBackspace) {
    erase_last();
    return;
  }
  if (typed->kind == TypedKind::Character) {
    print(std::string(1, typed->character));
    return;
  }
  print("<" + typed->name + ">");
}

void TextOutput::send_unicode(char32_t character, KeyDirection direction) {
  // Printing on the release too would double the character.
  if (direction == KeyDirection::Press) print(utf8_encode(character));
}

void TextOutput::print(const std::string& text) {
  out_ << text;
  flush_unless_gathering();
  // One entry per print: a single Backspace removes all five columns of <TAB>.
  line_.push_back(columns_of(text));
}

void TextOutput::erase_last() {
  if (line_.empty()) return;
  const std::size_t width = line_.back();
  line_.pop_back();
  // A backspace character only moves the cursor, so the columns are overwritten with spaces and
  // the cursor is moved back again.
  out_ << std::string(width, '\b') << std::string(width, ' ') << std::string(width, '\b');
  flush_unless_gathering();
}

void TextOutput::flush_unless_gathering() {
  if (!gathering_) out_.flush();
}

void TextOutput::packet_handled() {
  gathering_ = false;
  out_.flush();
}

}  // namespace plectrel
