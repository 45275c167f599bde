#include "platform/linux/reload_signal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/reload_requests.hpp"

namespace plectrel {
namespace {

// A signal handler can reach nothing but objects of static duration; these are the only state
// shared with it, and lock-free atomics are safe to touch from it.
std::atomic<bool> listening{false};
std::atomic<bool> reload_requested{false};
std::atomic<bool> had_controlling_terminal{false};
std::atomic<bool> hang_up_ignored{false};  // started with SIGHUP ignored (nohup)
static_assert(std::atomic<bool>::is_always_lock_free);

bool controlling_terminal_present() {
  const int saved_errno = errno;
  const int descriptor = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor >= 0) ::close(descriptor);
  errno = saved_errno;
  return descriptor >= 0;
}

extern "C" void on_sighup(int signal_number) {
  if (take_sighup() != SighupMeaning::EndProgram) return;
  // End as an unhandled SIGHUP ends a program. The signal is blocked while its handler runs, so
  // the raised one is delivered right after the return.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

class SighupRequests final : public ReloadRequests {
 public:
  explicit SighupRequests(const struct sigaction& previous) : previous_(previous) {}
  ~SighupRequests() override {
    listening.store(false);
    ::sigaction(SIGHUP, &previous_, nullptr);
  }
  SighupRequests(const SighupRequests&) = delete;
  SighupRequests& operator=(const SighupRequests&) = delete;

  bool take_request() override { return reload_requested.exchange(false); }

 private:
  struct sigaction previous_;
};

}  // namespace

SighupMeaning take_sighup() {
  if (!listening.load()) return SighupMeaning::EndProgram;
  const bool hung_up = had_controlling_terminal.load() && !controlling_terminal_present();
  if (hung_up) return hang_up_ignored.load() ? SighupMeaning::Nothing : SighupMeaning::EndProgram;
  reload_requested.store(true);
  return SighupMeaning::Reload;
}

Result<std::unique_ptr<ReloadRequests>> listen_for_reload_requests() {
  struct sigaction previous {};
  if (::sigaction(SIGHUP, nullptr, &previous) != 0) {
    return Error{std::string("cannot listen for SIGHUP: ") + std::strerror(errno)};
  }
  had_controlling_terminal.store(controlling_terminal_present());
  hang_up_ignored.store(previous.sa_handler == SIG_IGN);
  reload_requested.store(false);
  listening.store(true);
  struct sigaction action {};
  action.sa_handler = on_sighup;
  sigemptyset(&action.sa_mask);
  // Interrupted reads are restarted: the request is looked at between two packets anyway, and
  // a read failing with EINTR would end a replay from standard input.
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGHUP, &action, nullptr) != 0) {
    listening.store(false);
    return Error{std::string("cannot listen for SIGHUP: ") + std::strerror(errno)};
  }
  return std::unique_ptr<ReloadRequests>(std::make_unique<SighupRequests>(previous));
}

}  // namespace plectrel
