#pragma once
// Where the program's messages go, each with its severity. Every message the driver prints about
// itself (keymap faults, warnings, start-up and reload notes) passes through a sink, so that how
// a message is marked for its reader is decided in one place.
#include <ostream>
#include <string_view>

namespace plectrel {

enum class Severity { Error, Warning, Information };

class MessageSink {
 public:
  // Implicit, so that a plain stream serves wherever messages are only collected or shown.
  MessageSink(std::ostream& stream) : stream_(&stream) {}  // NOLINT(google-explicit-constructor)

  // Writes `text`, one or more whole lines each ending in a line feed, unchanged, and flushes:
  // messages are few, and each must be out before the driver goes on (a journal reads them as
  // they come).
  void write(Severity severity, std::string_view text) const;

  void error(std::string_view text) const { write(Severity::Error, text); }
  void warning(std::string_view text) const { write(Severity::Warning, text); }
  void information(std::string_view text) const { write(Severity::Information, text); }

  std::ostream& stream() const { return *stream_; }

 private:
  std::ostream* stream_;
};

}  // namespace plectrel
