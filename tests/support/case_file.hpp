#pragma once
// Case files: a keymap, a packet stream and (for golden cases) the expected trace, in one text
// file. Sections, each introduced by a line of its own:
//   keymap:  the keymap file, verbatim
//   stream:  one packet per line: CODE [mouse] [tilt TX TY] [xN], CODE in hex (0x..) or decimal,
//            TX TY centred tilt values, xN the packet N times; or "bytes B B ..." for raw bytes
//            in hex. Text after '#' is a comment.
//   expect:  the expected output lines; lines starting with '#' are comments.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recognizer/packet.hpp"

namespace plectrel::testing {

struct CaseFile {
  std::string keymap;
  std::string stream;  // bytes
  std::vector<std::string> expected;
};

inline std::string strip_comment(const std::string& line) {
  return line.substr(0, line.find('#'));
}

// One stream line as bytes; throws std::invalid_argument on a malformed line.
inline std::string stream_line_bytes(const std::string& line) {
  std::istringstream tokens(strip_comment(line));
  std::string first;
  if (!(tokens >> first)) return "";
  std::string bytes;
  if (first == "bytes") {
    for (std::string b; tokens >> b;) bytes += static_cast<char>(std::stoi(b, nullptr, 16));
    return bytes;
  }
  const ChordCode code = std::stoi(first, nullptr, 0);
  MouseMode mode = MouseMode::Off;
  int tx = 0, ty = 0, count = 1;
  for (std::string word; tokens >> word;) {
    if (word == "mouse") {
      mode = MouseMode::On;
    } else if (word == "tilt") {
      if (!(tokens >> tx >> ty)) throw std::invalid_argument("tilt needs two values: " + line);
    } else if (word.size() > 1 && word[0] == 'x') {
      count = std::stoi(word.substr(1));
    } else {
      throw std::invalid_argument("unknown word '" + word + "' in: " + line);
    }
  }
  const Packet packet = encode_packet(code, mode, tx, ty);
  for (int i = 0; i < count; ++i) bytes.append(packet.begin(), packet.end());
  return bytes;
}

inline CaseFile read_case_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  CaseFile c;
  std::string section, line;
  while (std::getline(in, line)) {
    if (line == "keymap:" || line == "stream:" || line == "expect:") {
      section = line;
    } else if (section == "keymap:") {
      c.keymap += line + "\n";
    } else if (section == "stream:") {
      c.stream += stream_line_bytes(line);
    } else if (section == "expect:" && !line.empty() && line[0] != '#') {
      c.expected.push_back(line);
    }
  }
  return c;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Both lists line by line, "!!" marking the lines that differ, for failure messages.
inline std::string side_by_side(const std::vector<std::string>& expected,
                                const std::vector<std::string>& actual) {
  std::string both = "expected | actual\n";
  for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    const std::string a = i < actual.size() ? actual[i] : "(none)";
    const std::string e = i < expected.size() ? expected[i] : "(none)";
    both += (a == e ? "   " : "!! ") + e + " | " + a + "\n";
  }
  return both;
}

// The *.case files of a folder, sorted by name.
inline std::vector<std::filesystem::path> case_files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".case") cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

// A test name made of a case file's name: letters and digits, '_' for anything else.
inline std::string case_test_name(const std::filesystem::path& path) {
  std::string name = path.stem().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace plectrel::testing
