#include "keymap/keymap_loader.hpp"

#include <filesystem>
#include <fstream>
#include <istream>
#include <system_error>

namespace plectrel {
namespace {

// A directory opens like a file on some systems and then reads as empty; it is no keymap.
bool is_directory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

// Reads the next whole line, however long. The line feed stays, because the line grammar ends
// tokens at it; a carriage return before it is dropped, so files written on Windows read the
// same. The last line may lack its line feed. False when no line is left.
bool read_keymap_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (in.eof()) return true;  // the file ended before a line feed
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line += '\n';
  return true;
}

}  // namespace

int load_keymap(const std::string& path, KeymapContext& context) {
  if (is_directory(path)) return -1;
  std::ifstream file(path, std::ios::binary);
  if (!file) return -1;
  std::string line;
  int line_number = 0;
  while (read_keymap_line(file, line)) parse_keymap_line(line, ++line_number, context);
  return 1;
}

}  // namespace plectrel
