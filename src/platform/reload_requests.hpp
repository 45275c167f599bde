#pragma once
// Requests from outside the process to read the keymap files again: SIGHUP on Linux. Windows has
// no such signal; there, no request ever comes.
#include <memory>

#include "base/result.hpp"

namespace plectrel {

class ReloadRequests {
 public:
  virtual ~ReloadRequests() = default;

  // Whether a reload was asked for since the last call; the request is then taken.
  virtual bool take_request() = 0;
};

// Starts listening; stops when the result is destroyed. One listener at a time.
Result<std::unique_ptr<ReloadRequests>> listen_for_reload_requests();

}  // namespace plectrel
