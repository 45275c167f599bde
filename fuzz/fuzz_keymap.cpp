// Fuzz target: an arbitrary file given to the keymap reader, and its lines given one by one to
// the line parser. Neither may crash, overflow or store outside the chord table; every stored
// binding fits the parser's 120-event list and holds only 8-bit keys (with their release flag)
// and 8-bit scan codes, or Unicode characters beyond ASCII; every message is one of the keymap
// error messages, one per reported line; the parser's result names a slot that now holds a binding;
// and the reader stores and reports exactly what the parser does for the file's lines. The dump of
// what was stored is keymap lines only, which read back give the same bindings, items and events.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/support/checking_input.hpp"
#include "keymap/keymap_encoding.hpp"
#include "keymap/keymap_loader.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/keymaps.hpp"
#include "report/dump.hpp"

namespace plectrel::fuzzing {
namespace {

constexpr std::size_t kMaxBindingEvents = 120;

// One file for the whole run, rewritten for every input, removed when the run ends normally.
char scratch_name[] = "/tmp/plectrel-keymap-fuzz-XXXXXX";

const std::string& scratch_path() {
  static const std::string path = [] {
    const int fd = mkstemp(scratch_name);
    require(fd >= 0, "cannot create the scratch keymap file");
    ::close(fd);
    std::atexit([] { ::unlink(scratch_name); });
    return std::string(scratch_name);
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
      if (event.is_unicode()) {
        require(
            event.character <= 0x10FFFF && (event.character < 0xD800 || event.character > 0xDFFF),
            "a Unicode event that is no Unicode character");
        require(event.character >= 0x80, "an ASCII character typed without its key");
        require(event.virtual_key == 0 && event.scan_code == 0,
                "a Unicode event that also names a key");
        continue;
      }
      require(event.virtual_key >= 0 && event.virtual_key <= 0xFF,
              "a key code that is no virtual key");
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

// A keymap read one way or the other: its table and its messages.
struct LoadedKeymap {
  ChordTable table;
  std::ostringstream messages;
  int rejected_lines = 0;
};

void load_as_file(const std::uint8_t* data, std::size_t size, LoadedKeymap& loaded) {
  Layout& l = layout();
  write_scratch(data, size);
  KeymapContext context{loaded.table, l.keymaps.key_names, l.keymaps.modifiers, l.input,
                        loaded.messages};
  require(load_keymap(scratch_path(), context).read_whole(),
          "an existing keymap file did not load");
  loaded.rejected_lines = context.rejected_lines;
}

// The file's lines as the reader must see them: up to and including each line feed, a carriage
// return before the line feed dropped, the last line possibly without a line feed.
void parse_line_by_line(const std::uint8_t* data, std::size_t size, LoadedKeymap& loaded) {
  Layout& l = layout();
  KeymapContext context{loaded.table, l.keymaps.key_names, l.keymaps.modifiers, l.input,
                        loaded.messages};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    std::string line(text.substr(start, end - start));
    if (line.ends_with("\r\n")) line.erase(line.size() - 2, 1);
    const ChordCode code = parse_keymap_line(line, ++line_number, context);
    require(code == kNoChord || is_chord_code(code), "parser result neither -1 nor a chord");
    require(code == kNoChord || loaded.table.lookup(code) != nullptr,
            "parser result names no binding");
    start = end;
  }
  loaded.rejected_lines = context.rejected_lines;
}

void require_same(const LoadedKeymap& file, const LoadedKeymap& lines) {
  require(file.messages.str() == lines.messages.str(),
          "the file reader and the line parser gave different messages");
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* a = file.table.lookup(code);
    const Binding* b = lines.table.lookup(code);
    require(a == nullptr ? b == nullptr : b != nullptr && *a == *b,
            "the file reader and the line parser stored different bindings");
  }
}

// Every binding the parser made is written as a line (only the heading is a comment), and the
// lines read back give every binding again.
void check_dump_reads_back(const LoadedKeymap& loaded) {
  Layout& l = layout();
  std::ostringstream out;
  dump_chord_table(loaded.table, {l.keymaps.key_names, l.keymaps.modifiers, l.input}, out);
  const std::string dump = out.str();
  std::size_t comments = 0;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) comments += line.starts_with('#');
  require(comments == 1, "the dump wrote a binding as a comment");
  LoadedKeymap read_back;
  parse_line_by_line(reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size(), read_back);
  require(read_back.rejected_lines == 0, "a line of the dump was rejected");
  for (ChordCode code = 0; code <= kMaxChordCode; ++code) {
    const Binding* a = loaded.table.lookup(code);
    const Binding* b = read_back.table.lookup(code);
    require(a == nullptr ? b == nullptr : b != nullptr && *a == *b,
            "the dump read back gave a different binding");
  }
}

}  // namespace

// The file's text as the keymap reader decodes it.
std::string text_behind_mark(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ByteOrderMark mark = byte_order_mark(bytes.substr(0, 3));
  const std::string_view rest = bytes.substr(mark.length);
  switch (mark.encoding) {
    case KeymapEncoding::Utf16Le:
    case KeymapEncoding::Utf16Be:
      return utf8_from_utf16(rest, mark.encoding);
    case KeymapEncoding::Bytes:
    case KeymapEncoding::Utf8:
      break;
  }
  return std::string(rest);
}

}  // namespace plectrel::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plectrel::fuzzing;
  LoadedKeymap from_file;
  load_as_file(data, size, from_file);
  check_table(from_file.table);
  check_messages(from_file.messages.str(), from_file.rejected_lines);
  // The reader takes a byte order mark off and reads UTF-16 as UTF-8 (the decoding has tests of
  // its own); what it must then do with the lines is what the line parser does with them.
  const std::string text = text_behind_mark(data, size);
  LoadedKeymap from_lines;
  parse_line_by_line(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), from_lines);
  require_same(from_file, from_lines);
  check_dump_reads_back(from_file);
  return 0;
}
