/*
 * Turns SIGINT, SIGTERM and SIGHUP into input on a file descriptor that a poll can watch, and
 * ignores SIGPIPE so that writing to a closed pipe fails with EPIPE instead of ending the program.
 */
#include "sim/linux/signal_watch.hpp"

#include <signal.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace plectrel::sim {

Result<SignalWatch> SignalWatch::start() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Blocking is needed for the descriptor to work: an unblocked signal would still take its
  // default action.
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
    return Error{std::string("cannot block the termination signals: ") + std::strerror(errno)};
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (sigaction(SIGPIPE, &ignore, nullptr) != 0) {
    return Error{std::string("cannot ignore SIGPIPE: ") + std::strerror(errno)};
  }
  UniqueFd fd(signalfd(-1, &signals, SFD_CLOEXEC));
  if (!fd.valid()) {
    return Error{std::string("cannot watch the termination signals: ") + std::strerror(errno)};
  }
  return SignalWatch(std::move(fd));
}

}  // namespace plectrel::sim
