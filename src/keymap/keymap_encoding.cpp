#include "keymap/keymap_encoding.hpp"

#include <cstdint>

#include "base/utf8.hpp"

namespace plectrel {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool is_high_surrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

ByteOrderMark byte_order_mark(std::string_view start) {
  if (start.starts_with(kUtf8Mark)) return {KeymapEncoding::Utf8, kUtf8Mark.size()};
  if (start.starts_with(kUtf16LeMark)) return {KeymapEncoding::Utf16Le, kUtf16LeMark.size()};
  if (start.starts_with(kUtf16BeMark)) return {KeymapEncoding::Utf16Be, kUtf16BeMark.size()};
  return {};
}

std::string utf8_from_utf16(std::string_view bytes, KeymapEncoding byte_order) {
  const bool low_first = byte_order == KeymapEncoding::Utf16Le;
  const auto unit_at = [&](std::size_t at) {
    const auto first = static_cast<std::uint8_t>(bytes[at]);
    const auto second = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<char32_t>(low_first ? first | (second << 8) : (first << 8) | second);
  };
  std::string text;
  text.reserve(bytes.size() / 2);
  std::size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    const char32_t unit = unit_at(at);
    if (is_high_surrogate(unit) && at + 3 < bytes.size() && is_low_surrogate(unit_at(at + 2))) {
      text += utf8_encode(0x10000 + ((unit - 0xD800) << 10) + (unit_at(at + 2) - 0xDC00));
      at += 2;
    } else if (is_surrogate(unit)) {
      text += utf8_encode(kReplacementCharacter);
    } else {
      text += utf8_encode(unit);
    }
  }
  if (at < bytes.size()) text += utf8_encode(kReplacementCharacter);
  return text;
}

}  // namespace plectrel
