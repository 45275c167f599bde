#pragma once
// The text form of a packet stream that the golden cases and the VM test write: one packet per
// line, "CODE [mouse] [tilt TX TY] [xN]" (CODE in hex 0x.. or decimal, TX TY centred tilt
// values, xN the packet N times), or "bytes B B ..." for raw bytes in hex; text after '#' is a
// comment.
#include <sstream>
#include <stdexcept>
#include <string>

#include "recognizer/packet.hpp"

namespace plectrel::testing {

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

}  // namespace plectrel::testing
