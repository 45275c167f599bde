#include "keymap/keymap_loader.hpp"

#include <filesystem>
#include <fstream>
#include <istream>
#include <system_error>

#include "keymap/keymap_messages.hpp"

namespace plectrel {
namespace {

// A directory opens like a file on some systems and then reads as empty; it is no keymap.
bool is_directory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// No binding line comes near 16 MiB; a longer one is not a keymap (a device such as /dev/zero, or
// a binary file), and reading it whole would take memory without bound.
constexpr std::size_t kLongestLine = std::size_t{16} << 20;

enum class LineRead { Line, End, TooLong };

// Reads the next whole line. The line feed stays, because the line grammar ends tokens at it; a
// carriage return before it is dropped, so files written on Windows read the same. The last
// line may lack its line feed.
LineRead read_keymap_line(std::istream& in, std::string& line) {
  line.clear();
  std::streambuf& buffer = *in.rdbuf();
  for (;;) {
    const auto next = buffer.sbumpc();
    if (next == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
    const char c = std::char_traits<char>::to_char_type(next);
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line += '\n';
      return LineRead::Line;
    }
    if (line.size() == kLongestLine) return LineRead::TooLong;
    line += c;
  }
}

}  // namespace

int load_keymap(const std::string& path, KeymapContext& context) {
  if (is_directory(path)) return -1;
  std::ifstream file(path, std::ios::binary);
  if (!file) return -1;
  if (context.report != nullptr) context.report->file_started(path);
  std::string line;
  int line_number = 0;
  for (LineRead read; (read = read_keymap_line(file, line)) != LineRead::End;) {
    ++line_number;
    if (read == LineRead::TooLong) {
      report_rejected_line(line_number,
                           keymap_messages::keymap_error(
                               keymap_messages::kLineTooLong, line_number, {},
                               "line longer than 16 MiB: the rest of the file is not read"),
                           context);
      break;
    }
    const ChordCode code = parse_keymap_line(line, line_number, context);
    if (code != kNoChord && context.report != nullptr) context.report->bound(code, line_number);
  }
  return 1;
}

}  // namespace plectrel
