#pragma once
// Where the program's messages go, each with its severity. Every message the driver prints about
// itself (keymap faults, warnings, start-up and reload notes) passes through a sink, so that how
// a message is marked for its reader is decided in one place.
#include <ostream>
#include <string_view>

namespace plectrel {

enum class Severity { Error, Warning, Information };

// How a message shows its severity to whoever reads the stream: not at all (a terminal, a file),
// or with the syslog priority in front of each line ("<3>" error, "<4>" warning, "<6>"
// information), which the systemd journal takes as the line's level and removes.
enum class SeverityMarks { None, SyslogPriority };

class MessageSink {
 public:
  // Implicit, so that a plain stream serves wherever messages are only collected or shown.
  MessageSink(std::ostream& stream,  // NOLINT(google-explicit-constructor)
              SeverityMarks marks = SeverityMarks::None)
      : stream_(&stream), marks_(marks) {}

  // Writes `text`, one or more whole lines each ending in a line feed, marked as the sink's
  // SeverityMarks say and otherwise unchanged, and flushes:
  // messages are few, and each must be out before the driver goes on (a journal reads them as
  // they come).
  void write(Severity severity, std::string_view text) const;

  void error(std::string_view text) const { write(Severity::Error, text); }
  void warning(std::string_view text) const { write(Severity::Warning, text); }
  void information(std::string_view text) const { write(Severity::Information, text); }

  std::ostream& stream() const { return *stream_; }

 private:
  std::ostream* stream_;
  SeverityMarks marks_;
};

}  // namespace plectrel
