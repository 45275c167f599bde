#include "base/message_sink.hpp"

namespace plectrel {
namespace {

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
  if (marks_ == SeverityMarks::None) {
    *stream_ << text;
  } else {
    // Every line: the journal reads each line as a message of its own.
    const std::string_view mark = syslog_priority(severity);
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
      *stream_ << mark << text.substr(0, length);
      text.remove_prefix(length);
    }
  }
  stream_->flush();
}

}  // namespace plectrel
