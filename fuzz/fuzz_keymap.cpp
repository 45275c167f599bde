// Fuzz target: an arbitrary file given to the keymap reader, and its lines given one by one to
// the line parser. Neither may crash, overflow or store outside the chord table; every stored
// binding fits the parser's 120-event list; every message is one of the keymap error messages,
// one per reported line; the parser's result names a slot that now holds a binding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/startup.hpp"
#include "fuzz/support/checking_input.hpp"
#include "keymap/keymap_loader.hpp"
#include "keymap/keymap_parser.hpp"

namespace plectrel::fuzzing {
namespace {

constexpr std::size_t kMaxBindingEvents = 120;

// One file for the whole run, rewritten for every input.
const std::string& scratch_path() {
  static const std::string path = [] {
    char name[] = "/tmp/plectrel-keymap-fuzz-XXXXXX";
    const int fd = mkstemp(name);
    require(fd >= 0, "cannot create the scratch keymap file");
    ::close(fd);
    return std::string(name);
  }();
  return path;
}

void write_scratch(const std::uint8_t* data, std::size_t size) {
  std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  require(static_cast<bool>(out), "cannot write the scratch keymap file");
}

void check_table(const ChordTable& table) {
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* binding = table.lookup(code);
    if (binding == nullptr) continue;
    require(binding->events.size() <= kMaxBindingEvents, "a binding longer than 120 events");
    for (const KeyEvent& event : binding->events) {
      require(event.scan_code >= 0 && event.scan_code <= 0xFF, "a scan code beyond 8 bits");
    }
  }
}

void check_messages(const std::string& text, int rejected_lines) {
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    require(line.starts_with("Error in config file, line ") ||
                line.starts_with("Error in config file,line "),
            "a keymap message that is not a keymap error");
    ++count;
  }
  require(count == rejected_lines, "reported lines and messages differ in number");
}

struct Layout {
  Layout() : keymaps(input) {}
  CheckingInput input;
  Keymaps keymaps;  // the key names and modifier scan codes; its table is not used
};

Layout& layout() {
  static Layout instance;
  return instance;
}

void load_as_file(const std::uint8_t* data, std::size_t size) {
  Layout& l = layout();
  write_scratch(data, size);
  ChordTable table;
  std::ostringstream messages;
  KeymapContext context{table, l.keymaps.key_names, l.keymaps.modifiers, l.input, messages};
  require(load_keymap(scratch_path(), context) == 1, "an existing keymap file did not load");
  check_table(table);
  check_messages(messages.str(), context.rejected_lines);
}

void parse_line_by_line(const std::uint8_t* data, std::size_t size) {
  Layout& l = layout();
  ChordTable table;
  std::ostringstream messages;
  KeymapContext context{table, l.keymaps.key_names, l.keymaps.modifiers, l.input, messages};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string line(text.substr(start, end - start));
    const ChordCode code = parse_keymap_line(line, ++line_number, context);
    require(code == kNoChord || is_chord_code(code), "parser result neither -1 nor a chord");
    require(code == kNoChord || table.lookup(code) != nullptr, "parser result names no binding");
    start = end;
  }
  check_table(table);
  check_messages(messages.str(), context.rejected_lines);
}

}  // namespace
}  // namespace plectrel::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plectrel::fuzzing::load_as_file(data, size);
  plectrel::fuzzing::parse_line_by_line(data, size);
  return 0;
}
