// Fuzz target: an arbitrary keymap and an arbitrary byte stream together, so that key output
// meets bindings no hand-written keymap holds (a hundred and twenty events, held modifiers
// only, lock keys anywhere, NUM variants of everything). The input is the keymap's text up to
// the first 0xFF byte, which no keymap needs, and the device's bytes after it. Every invariant
// of the packet path is checked after every packet, and only keys the keymap or a modifier wrap
// can produce may be sent; stopping the driver at the end must leave nothing down.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/support/checked_driver.hpp"
#include "keymap/keymap_parser.hpp"

namespace plectrel::fuzzing {
namespace {

constexpr std::uint8_t kKeymapEnd = 0xFF;

void load_keymap_text(std::string_view text, Keymaps& keymaps, LayoutQueries& layout) {
  std::ostringstream messages;
  KeymapContext context{keymaps.table, keymaps.key_names, keymaps.modifiers, layout, messages};
  int line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string line(text.substr(start, end - start));
    parse_keymap_line(line, ++line_number, context);
    start = end;
  }
}

}  // namespace
}  // namespace plectrel::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plectrel;
  using namespace plectrel::fuzzing;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find(static_cast<char>(kKeymapEnd)), size);
  CheckingInput checking;
  Keymaps keymaps(checking);
  load_keymap_text(input.substr(0, split), keymaps, checking);
  checking.allow_only_keys_of(keymaps.table, keymaps.modifiers);
  CheckedDriver driver(checking, keymaps);
  for (std::size_t i = split + 1; i < size; ++i) driver.push(data[i]);
  driver.stop();
  return 0;
}
