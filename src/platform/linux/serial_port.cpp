#include "platform/linux/serial_port.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace plectrel {
namespace {

Error os_error(const char* what) {
  return Error{std::string(what) + ": " + std::strerror(errno)};
}

int open_read_only(const std::string& path) {
  int descriptor;
  do {
    // Non-blocking: opening must not wait for a carrier, and reads are paced by the waits.
    descriptor = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

std::string group_name(gid_t group) {
  std::vector<char> buffer(4096);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(group);
}

// Serial ports belong to a group whose members may use them (dialout on Debian): the way in is
// to join it, which takes effect at the next log-in.
Error permission_denied(const std::string& path) {
  const std::string reason = std::strerror(EACCES);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Error{reason};
  const std::string group = group_name(status.st_gid);
  if (status.st_gid == 0 || (status.st_mode & S_IRGRP) == 0) {
    return Error{reason + " (the port belongs to the group " + group + ")"};
  }
  return Error{reason + " (the port belongs to the group " + group +
               ": join it with \"sudo adduser $USER " + group + "\", then log in again)"};
}

Error held_by_another_program() {
  return Error{std::string(std::strerror(EBUSY)) + " (held by another program)"};
}

// A file, a directory or a device of another kind opens like a port but has no line settings.
Status check_is_terminal(int descriptor) {
  termios settings{};
  if (::tcgetattr(descriptor, &settings) == 0) return ok_status();
  if (errno == ENOTTY) return Error{"not a serial port"};
  return os_error("tcgetattr");
}

// Exclusive mode keeps other programs from opening the port while the driver has it. Root may
// open an exclusive terminal anyway, so a port already in exclusive mode counts as held.
Status claim_exclusive(int descriptor) {
  if (auto terminal = check_is_terminal(descriptor); !terminal) return terminal;
  int held = 0;
  if (::ioctl(descriptor, TIOCGEXCL, &held) != 0) return os_error("TIOCGEXCL");
  if (held != 0) return held_by_another_program();
  if (::ioctl(descriptor, TIOCEXCL) != 0) return os_error("TIOCEXCL");
  return ok_status();
}

Result<termios> read_settings(int descriptor) {
  termios settings{};
  if (::tcgetattr(descriptor, &settings) != 0) return os_error("tcgetattr");
  return settings;
}

// Reads wait for one byte and no longer: with O_NONBLOCK an empty port then answers EAGAIN, and
// a read of 0 bytes can only mean the line hung up.
void wait_for_one_byte(termios& settings) {
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

termios device_line_settings(termios settings) {
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;  // CLOCAL: the device drives no carrier line
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  wait_for_one_byte(settings);
  return settings;
}

// The settings the device's bytes depend on: framing, flow control, and no byte translated,
// swallowed or echoed.
bool same_line_settings(const termios& wanted, const termios& got) {
  const tcflag_t control = CSIZE | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL;
  const tcflag_t input =
      IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | IGNBRK | BRKINT | PARMRK | INPCK;
  const tcflag_t local = ICANON | ECHO | ISIG | IEXTEN;
  return (wanted.c_cflag & control) == (got.c_cflag & control) &&
         (wanted.c_iflag & input) == (got.c_iflag & input) &&
         (wanted.c_lflag & local) == (got.c_lflag & local) && ::cfgetispeed(&got) == B2400 &&
         got.c_cc[VMIN] == wanted.c_cc[VMIN] && got.c_cc[VTIME] == wanted.c_cc[VTIME];
}

// tcsetattr succeeds when any of the settings took, so they are read back and compared.
Status apply_settings(int descriptor, const termios& wanted) {
  int applied;
  do {
    applied = ::tcsetattr(descriptor, TCSANOW, &wanted);
  } while (applied != 0 && errno == EINTR);
  if (applied != 0) return os_error("tcsetattr");
  auto got = read_settings(descriptor);
  if (!got) return got.error();
  if (!same_line_settings(wanted, got.value())) {
    return Error{"the port does not take raw 2400 baud 8N1 without flow control"};
  }
  return ok_status();
}

Status configure_line(int descriptor) {
  auto current = read_settings(descriptor);
  if (!current) return current.error();
  termios wanted = device_line_settings(current.value());
  if (::cfsetispeed(&wanted, B2400) != 0 || ::cfsetospeed(&wanted, B2400) != 0) {
    return os_error("cfsetspeed");
  }
  return apply_settings(descriptor, wanted);
}

// The device takes no power or handshake from DTR and RTS. A pseudo-terminal has no modem lines
// and refuses the request; that is no reason to give up on it.
Status clear_modem_lines(int descriptor) {
  const int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(descriptor, TIOCMBIC, &lines) == 0) return ok_status();
  if (errno == ENOTTY || errno == EINVAL) return ok_status();
  return os_error("TIOCMBIC");
}

using Clock = std::chrono::steady_clock;

// The longest a timed read waits for a byte (VTIME, in tenths of a second) before the stop
// signals are looked at again: well within the second a stop may take.
constexpr int kLongestTimedReadTenths = 5;

int tenths_rounded_up(std::chrono::milliseconds time) {
  return static_cast<int>((time.count() + 99) / 100);
}

Status make_reads_block(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0) return os_error("F_GETFL");
  if (::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error("F_SETFL");
  return ok_status();
}

// Rounded up, so that a wait never ends just before its deadline and has to be repeated.
int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

Status LinuxSerialPort::open(const std::string& path) {
  close();
  descriptor_ = open_read_only(path);
  if (descriptor_ < 0 && errno == EBUSY) return held_by_another_program();
  if (descriptor_ < 0 && errno == EACCES) return permission_denied(path);
  if (descriptor_ < 0) return Error{std::strerror(errno)};
  Status ready = claim_exclusive(descriptor_);
  if (ready) {
    exclusive_ = true;
    ready = save_port_state();
  }
  if (ready) ready = configure_line(descriptor_);
  if (ready) ready = clear_modem_lines(descriptor_);
  if (ready) ready = watch_.watch(descriptor_, events_ != nullptr ? events_->descriptor() : -1);
  if (!ready) close();
  return ready;
}

Status LinuxSerialPort::save_port_state() {
  auto settings = read_settings(descriptor_);
  if (!settings) return settings.error();
  found_settings_ = settings.value();
  int lines = 0;
  if (::ioctl(descriptor_, TIOCMGET, &lines) == 0) {
    found_modem_lines_ = lines;
  } else if (errno != ENOTTY && errno != EINVAL) {
    return os_error("TIOCMGET");
  }
  return ok_status();
}

// Nothing is left to act on a failure: the port is let go either way, and a hung-up terminal
// (the device gone) refuses every setting.
void LinuxSerialPort::restore_port_state() {
  if (!found_settings_) return;
  int applied;
  do {
    applied = ::tcsetattr(descriptor_, TCSANOW, &*found_settings_);
  } while (applied != 0 && errno == EINTR);
  if (found_modem_lines_) ::ioctl(descriptor_, TIOCMSET, &*found_modem_lines_);
  found_settings_.reset();
  found_modem_lines_.reset();
}

LinuxSerialPort::Wake LinuxSerialPort::wait_for_data(std::optional<Clock::time_point> deadline) {
  for (;;) {
    if (events_ != nullptr && events_->stop_requested()) return Wake::Stopped;
    const PortWake wake = watch_.wait(deadline ? milliseconds_until(*deadline) : -1);
    if (wake.failed && errno == EINTR) continue;
    if (wake.failed) return Wake::Gone;
    if (wake.timed_out) return Wake::TimedOut;
    if (wake.events) {
      events_->take_pending();
      continue;
    }
    if (wake.port_events & EPOLLIN) return Wake::Readable;
    return Wake::Gone;  // EPOLLHUP or EPOLLERR with no data left
  }
}

Result<std::size_t> LinuxSerialPort::read_probe(std::span<std::uint8_t> buffer) {
  const auto deadline = Clock::now() + kProbeTimePerByte * buffer.size();
  std::size_t delivered = 0;
  while (delivered < buffer.size()) {
    const Wake wake = wait_for_data(deadline);
    if (wake == Wake::TimedOut || wake == Wake::Stopped) break;
    if (wake == Wake::Gone) return Error{"the port hung up"};
    const ssize_t got = ::read(descriptor_, buffer.data() + delivered, buffer.size() - delivered);
    if (got > 0) {
      delivered += static_cast<std::size_t>(got);
    } else if (got == 0) {
      return Error{"the port hung up"};
    } else if (errno != EINTR && errno != EAGAIN) {
      return Error{std::strerror(errno)};
    }
  }
  return delivered;
}

Status LinuxSerialPort::set_blocking_reads() {
  // The port was opened reading one byte at a time with no time-out; the probe's time-out lives
  // in the wait. Setting it again checks that the port still takes it.
  auto settings = read_settings(descriptor_);
  if (!settings) return settings.error();
  wait_for_one_byte(settings.value());
  auto applied = apply_settings(descriptor_, settings.value());
  waiting_reads_ = applied.ok();
  // The later changes of VMIN start from the settings just checked.
  if (waiting_reads_ && !wake_.capture(descriptor_)) waiting_reads_ = false;
  wake_after_ = 1;
  return applied;
}

void LinuxSerialPort::expect_bytes(std::size_t count) {
  // Within a packet the count falls byte by byte; where it does not, the next byte begins one.
  const bool packet_begins = count >= expected_;
  expected_ = count;
  if (timed_reads_) {
    // A timed read hands over each byte as it comes: nothing to set. Its wait does not watch
    // the stop and reload signals, so they are looked at once a packet begins: a reload asked
    // for before a packet's first byte came is made before that packet. Off the way of a
    // packet's last byte, unless a packet comes in one read.
    if (packet_begins) look_at_requests_for_next_bytes();
    return;
  }
  // Bytes already read are handed out first; the setting matters only for the next wait.
  if (!waiting_reads_ || !arrived_.empty()) return;
  count = std::clamp<std::size_t>(count, 1, arrived_.capacity());
  if (count == wake_after_) return;
  // A hint only: if the port refuses, it keeps waking for as many bytes as before.
  if (wake_.wake_after(descriptor_, count)) wake_after_ = count;
}

bool LinuxSerialPort::silence_watched() const {
  return waiting_reads_ && !silent_ && silence_timeout_.count() > 0;
}

bool LinuxSerialPort::start_timed_reads() {
  if (timed_reads_) return true;
  if (timed_reads_refused_) return false;
  // The time-out in as few reads as the longest read allows, each as long as the others.
  const int tenths = std::max(tenths_rounded_up(silence_timeout_), 1);
  const int reads = (tenths + kLongestTimedReadTenths - 1) / kLongestTimedReadTenths;
  const int per_read = (tenths + reads - 1) / reads;
  auto settings = read_settings(descriptor_);
  if (settings) {
    settings.value().c_cc[VMIN] = 0;
    settings.value().c_cc[VTIME] = static_cast<cc_t>(per_read);
  }
  timed_reads_ =
      settings && apply_settings(descriptor_, settings.value()) && make_reads_block(descriptor_);
  if (!timed_reads_) {
    // The waits of before then, from the settings of set_blocking_reads.
    timed_reads_refused_ = true;
    wake_after_ = 1;
    if (!wake_.wake_after(descriptor_, 1)) waiting_reads_ = false;
    return false;
  }
  timed_reads_for_silence_ = reads;
  empty_timed_reads_ = 0;
  return true;
}

void LinuxSerialPort::look_at_requests_for_next_bytes() {
  if (events_ == nullptr) return;
  if (arrived_.empty()) {
    look_after_read_ = true;
  } else {
    events_->take_pending();
  }
}

ReadOutcome LinuxSerialPort::read_timed(std::uint8_t& byte) {
  errno = 0;
  switch (arrived_.refill(descriptor_, byte)) {
    case Refill::Byte:
      empty_timed_reads_ = 0;
      if (look_after_read_) {
        look_after_read_ = false;
        events_->take_pending();
      }
      return ReadOutcome::Byte;
    case Refill::NoData:
      return ReadOutcome::NoData;
    case Refill::Ended:
      break;
  }
  if (errno != 0) return ReadOutcome::Lost;  // a read error
  return after_empty_read();
}

ReadOutcome LinuxSerialPort::after_empty_read() {
  if (events_ != nullptr) {
    events_->take_pending();
    if (events_->stop_requested()) return ReadOutcome::NoData;
  }
  const PortWake wake = watch_.wait(0);
  if (!wake.failed && (wake.port_events & (EPOLLHUP | EPOLLERR)) != 0) return ReadOutcome::Lost;
  // A byte that came just after the time-out is read next.
  if (!wake.failed && (wake.port_events & EPOLLIN) != 0) return ReadOutcome::NoData;
  if (++empty_timed_reads_ < timed_reads_for_silence_) return ReadOutcome::NoData;
  empty_timed_reads_ = 0;
  return fall_silent();
}

LinuxSerialPort::Wake LinuxSerialPort::wait_for_data_within(std::chrono::milliseconds timeout) {
  if (events_ != nullptr && events_->stop_requested()) return Wake::Stopped;
  const PortWake wake = watch_.wait(static_cast<int>(timeout.count()));
  if (wake.failed && errno != EINTR) return Wake::Gone;
  if (wake.timed_out) return Wake::TimedOut;
  if (!wake.failed && !wake.events) {
    return (wake.port_events & EPOLLIN) ? Wake::Readable : Wake::Gone;
  }
  if (wake.events) events_->take_pending();
  return wait_for_data(Clock::now() + timeout);
}

// The wait is measured from the end of the last packet taken (the reader wakes for whole
// packets), so the device has sent nothing for the time-out, give or take a packet's part. A
// part it sent before it fell silent is stale: thrown away, so that the stream after the
// silence is framed from its own first byte.
ReadOutcome LinuxSerialPort::fall_silent() {
  silent_ = true;
  int flushed;
  do {
    flushed = ::tcflush(descriptor_, TCIFLUSH);
  } while (flushed != 0 && errno == EINTR);
  // A port that refuses the flush keeps those bytes; the framing rule then drops them.
  return ReadOutcome::Silent;
}

ReadOutcome LinuxSerialPort::read_byte(std::uint8_t& byte) {
  if (arrived_.take(byte)) return ReadOutcome::Byte;
  if (silence_watched() && start_timed_reads()) return read_timed(byte);
  const Wake woke =
      silence_watched() ? wait_for_data_within(silence_timeout_) : wait_for_data(std::nullopt);
  switch (woke) {
    case Wake::Readable:
      break;
    case Wake::Stopped:
      return ReadOutcome::NoData;
    case Wake::TimedOut:
      return fall_silent();
    case Wake::Gone:
      return ReadOutcome::Lost;
  }
  // Whatever has arrived, in one call; the port is non-blocking, so the read never waits.
  switch (arrived_.refill(descriptor_, byte)) {
    case Refill::Byte:
      silent_ = false;
      return ReadOutcome::Byte;
    case Refill::NoData:
      return ReadOutcome::NoData;
    case Refill::Ended:
      break;
  }
  return ReadOutcome::Lost;  // end of file (hung up) or a read error
}

void LinuxSerialPort::close() {
  arrived_.clear();
  waiting_reads_ = false;
  timed_reads_ = false;
  timed_reads_refused_ = false;
  look_after_read_ = false;
  expected_ = 0;
  silent_ = false;
  watch_.clear();
  if (descriptor_ < 0) return;
  // The port is left as it was found: it may be a serial console or a modem that only happened
  // to be tried, or a device whose other programs expect their own settings.
  restore_port_state();
  if (exclusive_) {
    // A pseudo-terminal keeps its exclusive mode past the close while its other side is open, and
    // would then refuse this driver too. A hung-up terminal answers EIO: nothing is left to free.
    ::ioctl(descriptor_, TIOCNXCL);
    exclusive_ = false;
  }
  // Not retried on EINTR: Linux has released the descriptor either way.
  ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace plectrel
