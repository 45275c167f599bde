#pragma once
// The encodings a keymap file comes in. Windows editors save text with a byte order mark:
// Notepad's "UTF-8 with BOM" puts EF BB BF before the first line, its "Unicode" writes UTF-16
// with FF FE (and "Unicode big endian" FE FF). The mark is no part of the first line, and
// UTF-16 is read as the UTF-8 the parser knows; any other file is read byte for byte.
#include <string>
#include <string_view>

namespace plectrel {

enum class KeymapEncoding {
  Bytes,    // no mark: UTF-8 or a legacy 8-bit encoding, as the parser reads it
  Utf8,     // EF BB BF, then UTF-8
  Utf16Le,  // FF FE, then UTF-16 with the low byte first
  Utf16Be,  // FE FF, then UTF-16 with the high byte first
};

// The encoding that the start of a file announces, and how many bytes its mark takes.
struct ByteOrderMark {
  KeymapEncoding encoding = KeymapEncoding::Bytes;
  std::size_t length = 0;
};

// `start` is the file's first bytes (up to 3; fewer when the file is shorter).
ByteOrderMark byte_order_mark(std::string_view start);

// UTF-16 bytes (after the mark) as UTF-8. A surrogate without its other half, and a last byte
// without its pair, become U+FFFD, which the parser rejects as it rejects any character it
// cannot type; every line feed stays one line feed, so line numbers are those of the file.
std::string utf8_from_utf16(std::string_view bytes, KeymapEncoding byte_order);

}  // namespace plectrel
