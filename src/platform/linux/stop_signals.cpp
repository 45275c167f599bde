#include "platform/linux/stop_signals.hpp"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/linux/reload_signal.hpp"

namespace plectrel {
namespace {

bool ignored(int signal_number) {
  struct sigaction action {};
  return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// A signal the program was started with ignored (nohup, a background job of a script) stays
// ignored: a blocked signal would be kept pending and read as a stop request.
sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    if (!ignored(signal_number)) sigaddset(&set, signal_number);
  }
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = stop_signal_set();
  if (sigprocmask(SIG_BLOCK, &set, &previous_mask_) != 0) return;
  descriptor_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (descriptor_ < 0) sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

StopSignals::~StopSignals() {
  if (descriptor_ < 0) return;
  ::close(descriptor_);
  sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void StopSignals::take_pending() {
  signalfd_siginfo info;
  ssize_t got;
  do {
    got = ::read(descriptor_, &info, sizeof info);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof info)) return;
  // SIGHUP ends the driver only when its terminal was closed; otherwise it asks for the keymaps
  // to be read again, which the driver does before the next packet.
  if (info.ssi_signo == SIGHUP && take_sighup() != SighupMeaning::EndProgram) return;
  requested_ = true;
}

}  // namespace plectrel
