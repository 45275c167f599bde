#pragma once
// Standard output while the driver runs (the trace and text outputs, the reload messages): a
// write that has to wait for a slow or stuck reader still ends on a stop request, and a reader
// that went away or a write that failed is told apart, so that the driver can end for it.
#include <optional>
#include <ostream>
#include <string>

#include "platform/process_events.hpp"

namespace plectrel {

struct OutputFailure {
  enum class Kind {
    ReaderGone,  // the pipe's reader closed it: nobody wants the output any more
    WriteFailed,
  };
  Kind kind;
  std::string reason;  // the system's reason
};

class WatchedOutput {
 public:
  virtual ~WatchedOutput() = default;

  virtual std::ostream& stream() = 0;

  // Why writing stopped, once it has. A failure also asks the process to stop.
  virtual const std::optional<OutputFailure>& failure() const = 0;
};

}  // namespace plectrel
