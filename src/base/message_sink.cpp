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

std::string_view syslog_priority(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "<3>";
    case Severity::Warning:
      return "<4>";
    case Severity::Information:
      break;
  }
  return "<6>";
}

}  // namespace

void MessageSink::write(Severity severity, std::string_view text) const {
  const std::string shown = escaped(text);
  if (marks_ == SeverityMarks::None) {
    *stream_ << shown;
  } else {
    // Every line: the journal reads each line as a message of its own.
    const std::string_view mark = syslog_priority(severity);
    std::string_view rest = shown;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
      *stream_ << mark << rest.substr(0, length);
      rest.remove_prefix(length);
    }
  }
  stream_->flush();
}

}  // namespace plectrel
