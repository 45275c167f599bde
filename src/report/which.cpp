/*
 * Cuts a text into the pieces one chord may type and prints, for each distinct piece, the first
 * way that ways_typing gives. print_which goes over the pieces in separate passes, since both
 * column widths must be known before the first line goes out. A piece without a way is named on
 * the error stream and turns the status to 1, and the remaining pieces are still printed.
 */
#include "report/which.hpp"

#include <algorithm>

#include "chart/terminal_drawing.hpp"
#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

bool is_key_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '+';
}

// The length of "{NAME}" at `at`, or 0 when no key name in braces starts there.
std::size_t key_name_length(const std::string& text, std::size_t at) {
  if (text[at] != '{') return 0;
  std::size_t end = at + 1;
  while (end < text.size() && is_key_name_character(text[end])) ++end;
  // "{}", "{enter}" and an unclosed "{ENTER" all give 0, so their brace is then taken as an
  // ordinary character. For "{TAB}" at 0, `end` stops at 4 and the length is 5.
  if (end == at + 1 || end == text.size() || text[end] != '}') return 0;
  return end + 1 - at;
}

// The bytes of the UTF-8 sequence that starts with `lead`.
std::size_t utf8_length(unsigned char lead) {
  // Tested from the highest range down, so 0xE2 gives 3. A continuation byte (0x80 to 0xBF) falls
  // through to 1, so a stray one still moves the caller forward.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string piece_of_character(char c) {
  switch (c) {
    case ' ':
      return "{SPACE}";
    case '\n':
      return "{ENTER}";
    case '\t':
      return "{TAB}";
    default:
      return std::string(1, c);
  }
}

std::string padded(const std::string& text, std::size_t width) {
  // The sizes are unsigned: without the comparison, a text longer than `width` would wrap round to
  // a huge count of spaces.
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// Columns a piece takes on a terminal: its characters, not its bytes.
std::size_t columns(const std::string& piece) {
  return static_cast<std::size_t>(std::count_if(piece.begin(), piece.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx and are left out, so a two-byte "é" counts as 1.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void print_drawing(ChordCode chord, std::ostream& out) {
  for (const std::string& line : terminal_chord_drawing(chord)) out << "  " << line << "\n";
  out << "\n";
}

}  // namespace

std::vector<std::string> which_pieces(const std::string& text) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = key_name_length(text, at);
    if (length > 0) {
      pieces.push_back(text.substr(at, length));
    } else {
      // A sequence cut off by the end of the text is limited to the bytes left. The length is at
      // least 1 here, so the loop always ends.
      length = std::min(utf8_length(static_cast<unsigned char>(text[at])), text.size() - at);
      pieces.push_back(length == 1 ? piece_of_character(text[at]) : text.substr(at, length));
    }
    at += length;
  }
  return pieces;
}

int print_which(const std::string& text, const ChordWays& ways, Drawings drawings,
                std::ostream& out, std::ostream& err) {
  std::vector<std::string> pieces;
  for (const std::string& piece : which_pieces(text)) {
    if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end()) pieces.push_back(piece);
  }
  std::size_t width = 0;
  for (const std::string& piece : pieces) width = std::max(width, columns(piece));

  std::vector<const ChordWay*> easiest;
  std::size_t notation_width = 0;
  for (const std::string& piece : pieces) {
    const auto found = ways_typing(ways, piece);
    // The null entry keeps `easiest` in step with `pieces`, as the printing loop uses one index
    // for both.
    easiest.push_back(found.empty() ? nullptr : found.front());
    if (!found.empty()) {
      notation_width = std::max(notation_width, chord_notation(found.front()->chord).size());
    }
  }

  int status = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    if (easiest[i] == nullptr) {
      err << "plectrel: no chord of the loaded keymaps types " << piece << "\n";
      status = 1;
      continue;
    }
    const ChordWay& way = *easiest[i];
    // padded() counts bytes, so the width is raised by the piece's continuation bytes. With a
    // width of 7, "é" (2 bytes, 1 column) is padded to 8 bytes: six spaces, 7 columns.
    out << padded(piece, width + piece.size() - columns(piece)) << "  "
        << padded(chord_notation(way.chord), notation_width) << "  " << way_description(way, ways)
        << "\n";
    if (drawings == Drawings::With) print_drawing(way.chord, out);
  }
  return status;
}

}  // namespace plectrel
