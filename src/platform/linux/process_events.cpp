#include "platform/linux/process_events.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;

Error os_error(const char* what) {
  return Error{std::string(what) + ": " + std::strerror(errno)};
}

bool ignored(int signal_number) {
  struct sigaction action {};
  return sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// Asked at each SIGHUP, while the stop signals are blocked. Non-blocking: a controlling terminal
// on a serial line without CLOCAL would otherwise wait in the open for its carrier.
bool controlling_terminal_present() {
  const int descriptor = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor >= 0) ::close(descriptor);
  return descriptor >= 0;
}

// A stop signal the program was started with ignored (nohup, a background job of a script)
// stays ignored: blocked, it would be kept pending and read as a stop request. SIGHUP is always
// taken, as it also asks for reloads.
sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : {SIGINT, SIGTERM}) {
    if (!ignored(signal_number)) sigaddset(&set, signal_number);
  }
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

Result<std::unique_ptr<LinuxProcessEvents>> LinuxProcessEvents::listen() {
  std::unique_ptr<LinuxProcessEvents> events(new LinuxProcessEvents());
  events->had_terminal_ = controlling_terminal_present();
  events->hang_up_ignored_ = ignored(SIGHUP);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, &events->previous_sigpipe_) != 0) {
    return os_error("cannot ignore SIGPIPE");
  }
  const sigset_t set = watched_signals();
  if (sigprocmask(SIG_BLOCK, &set, &events->previous_mask_) != 0) {
    sigaction(SIGPIPE, &events->previous_sigpipe_, nullptr);
    return os_error("cannot block the stop signals");
  }
  events->descriptor_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (events->descriptor_ < 0) {
    const Error failed = os_error("cannot watch the stop signals");
    sigprocmask(SIG_SETMASK, &events->previous_mask_, nullptr);
    sigaction(SIGPIPE, &events->previous_sigpipe_, nullptr);
    return failed;
  }
  return events;
}

LinuxProcessEvents::~LinuxProcessEvents() {
  ::close(descriptor_);
  // Signals that came after the last look are dropped rather than acted on by their default
  // action once unblocked: the program is ending anyway.
  const sigset_t set = watched_signals();
  for (;;) {
    const timespec now{0, 0};
    if (sigtimedwait(&set, nullptr, &now) < 0 && errno != EINTR) break;
  }
  sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
  sigaction(SIGPIPE, &previous_sigpipe_, nullptr);
}

bool LinuxProcessEvents::take_reload_request() {
  const bool requested = reload_requested_;
  reload_requested_ = false;
  return requested;
}

void LinuxProcessEvents::take(int signal_number) {
  if (signal_number != SIGHUP) {
    stop_requested_ = true;
    return;
  }
  // A hang-up is told from a reload request by the controlling terminal: the process had one
  // when listening started and has lost it.
  const bool hung_up = had_terminal_ && !controlling_terminal_present();
  if (!hung_up) {
    reload_requested_ = true;
  } else if (!hang_up_ignored_) {
    stop_requested_ = true;
  }
}

void LinuxProcessEvents::take_pending() {
  for (;;) {
    signalfd_siginfo info;
    const ssize_t got = ::read(descriptor_, &info, sizeof info);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof info)) return;  // EAGAIN: nothing more is pending
    take(static_cast<int>(info.ssi_signo));
  }
}

void LinuxProcessEvents::wait(std::chrono::milliseconds delay) {
  const auto deadline = Clock::now() + delay;
  pollfd watched{descriptor_, POLLIN, 0};
  while (!stop_requested_) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready > 0) take_pending();
    if (ready < 0 && errno != EINTR) return;
  }
}

}  // namespace plectrel
