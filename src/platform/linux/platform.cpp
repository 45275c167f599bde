#include "platform/platform.hpp"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/input_services.hpp"
#include "platform/linux/process_events.hpp"
#include "platform/linux/replay_source.hpp"
#include "platform/linux/serial_port.hpp"
#include "platform/linux/watched_output.hpp"

namespace plectrel {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::unique_ptr<ConsoleSetting> show_utf8_on_console() {
  return nullptr;
}

OperatingSystem operating_system() {
  return OperatingSystem::Linux;
}

// A Linux driver is reloaded with SIGHUP (systemctl reload) and stopped by its service manager.
SessionRequestOutcome ask_session_driver(SessionRequest /*request*/) {
  return SessionRequestOutcome::NoneRunning;
}

std::string default_keymap_path() {
  return "/etc/plectrel/plec_defaults.ini";
}

std::vector<std::string> default_serial_ports() {
  return {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"};
}

Result<std::unique_ptr<InputServices>> open_system_input(const SystemInputOptions& options) {
  return open_uinput_output(options);
}

Result<std::unique_ptr<ProcessEvents>> listen_for_process_events() {
  auto events = LinuxProcessEvents::listen();
  if (!events) return events.error();
  return std::unique_ptr<ProcessEvents>(std::move(events.value()));
}

std::unique_ptr<SerialPort> make_serial_port(ProcessEvents& events) {
  return std::make_unique<LinuxSerialPort>(&events);
}

Result<std::unique_ptr<ReplaySource>> open_replay_source(const std::string& path,
                                                         ProcessEvents& events) {
  auto source = LinuxReplaySource::open(path, events);
  if (!source) return source.error();
  return std::unique_ptr<ReplaySource>(std::move(source.value()));
}

std::unique_ptr<WatchedOutput> watch_standard_output(ProcessEvents& events) {
  return std::make_unique<LinuxWatchedOutput>(1, events);
}

// The report on standard error is all: a Linux driver runs without a desktop as often as with.
void alert_not_detected() {}

ConsoleStyle console_style() {
  return ConsoleStyle::VersionLine;
}

bool error_stream_is_journal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  struct stat status {};
  if (fstat(STDERR_FILENO, &status) != 0) return false;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) == stream;
}

}  // namespace plectrel

namespace plectrel {

bool standard_output_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

void prepare_terminal_output() {}

std::string state_directory() {
  // The XDG base directory rules: a relative path in the variable is to be ignored.
  const char* state_home = std::getenv("XDG_STATE_HOME");
  if (state_home != nullptr && state_home[0] == '/') return std::string(state_home) + "/plectrel";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/plectrel";
  return "";
}

}  // namespace plectrel

namespace plectrel {

std::uint32_t unpredictable_seed() {
  std::uint32_t seed = 0;
  ssize_t got = -1;
  do {
    got = getrandom(&seed, sizeof seed, GRND_NONBLOCK);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof seed)) return seed;
  // The pool is not ready yet (EAGAIN), or the kernel predates getrandom: enough for the
  // trainer's choice of targets.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  return static_cast<std::uint32_t>(ticks ^ (ticks >> 32)) ^
         (static_cast<std::uint32_t>(getpid()) * 2654435761u);
}

}  // namespace plectrel
