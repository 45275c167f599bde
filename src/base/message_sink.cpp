#include "base/message_sink.hpp"

#include <string>

#include "base/utf8.hpp"

namespace plectrel {
namespace {

// A control character would act on the reader's terminal instead of showing (ESC starts an
// escape sequence): C0 controls but the line feed, DEL, the C1 controls, and bytes that are no
// UTF-8 at all are shown as \xNN, one per byte.
bool shows_as_itself(const TextUnit& unit) {
  if (unit.kind == TextUnit::Kind::LoneByte) return false;
  if (unit.value == '\n') return true;
  return unit.value >= 0x20 && unit.value != 0x7F && (unit.value < 0x80 || unit.value >= 0xA0);
}

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const TextUnit unit = decode_text_unit(text);
    if (shows_as_itself(unit)) {
      shown.append(text.substr(0, unit.length));
    } else {
      for (const char c : text.substr(0, unit.length)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
      }
    }
    text.remove_prefix(unit.length);
  }
  return shown;
}

}  // namespace

void MessageSink::write(Severity /*severity*/, std::string_view text) const {
  *stream_ << escaped(text);
  stream_->flush();
}

}  // namespace plectrel
