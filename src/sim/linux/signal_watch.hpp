#pragma once
// The simulator's interruption: SIGINT, SIGTERM and SIGHUP are blocked and read from a signal
// descriptor, so that every wait can end on them and the simulator can clean up (remove its
// link) instead of dying mid-write. SIGPIPE is ignored: a reader that goes away is a write error.
#include "base/result.hpp"
#include "platform/linux/unique_fd.hpp"

namespace plectrel::sim {

class SignalWatch {
 public:
  static Result<SignalWatch> start();

  // Readable once one of the signals has arrived.
  int fd() const { return fd_.get(); }

 private:
  explicit SignalWatch(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace plectrel::sim
