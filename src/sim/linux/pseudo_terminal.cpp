/*
 * Creates a pseudo-terminal to stand in for a serial port and, on request, a symbolic link to its
 * slave side. The slave path found by create() is what link_as() links to and what the destructor
 * compares before it removes the link.
 */
#include "sim/linux/pseudo_terminal.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace plectrel::sim {
namespace {

// Reads errno, so call it directly after the failed call, before another one can change it.
Error system_error(const std::string& what) {
  return Error{what + ": " + std::strerror(errno)};
}

Status make_raw_at_device_rate(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return system_error("cannot read the terminal settings");
  // Raw mode turns off echo, line editing and the translation of line ends, which would alter
  // packet bytes or send them back to the master.
  cfmakeraw(&settings);
  if (cfsetispeed(&settings, B2400) != 0 || cfsetospeed(&settings, B2400) != 0) {
    return system_error("cannot set 2400 baud");
  }
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    return system_error("cannot apply the terminal settings");
  }
  return ok_status();
}

std::optional<std::string> link_target(const std::string& path) {
  std::vector<char> target(4096);
  const ssize_t length = readlink(path.c_str(), target.data(), target.size());
  if (length < 0) return std::nullopt;
  // readlink adds no terminating zero, so the length it returned sets the end.
  return std::string(target.data(), static_cast<std::size_t>(length));
}

}  // namespace

Result<std::unique_ptr<PseudoTerminal>> PseudoTerminal::create() {
  // Non-blocking, so a write to a full queue fails with EAGAIN and FdChannel::send can wait for
  // room while it also watches the signals.
  UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!master.valid()) return system_error("cannot open a pseudo-terminal");
  if (grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) {
    return system_error("cannot unlock the pseudo-terminal");
  }
  char name[256];
  if (ptsname_r(master.get(), name, sizeof name) != 0) {
    return system_error("cannot name the pseudo-terminal");
  }
  if (Status raw = make_raw_at_device_rate(master.get()); !raw) return raw.error();
  UniqueFd slave(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.valid()) return system_error(std::string("cannot open ") + name);
  // Without this open and close, FdChannel::reader_present would see no hang-up and take the port
  // for open before any reader came.
  slave.reset();
  return std::unique_ptr<PseudoTerminal>(new PseudoTerminal(std::move(master), name));
}

PseudoTerminal::~PseudoTerminal() {
  // The target is compared because the link may since have been replaced to name another terminal;
  // such a link is left in place.
  if (link_ && link_target(*link_) == slave_path_) unlink(link_->c_str());
}

Status PseudoTerminal::link_as(const std::string& path) {
  struct stat existing {};
  // lstat looks at the link itself, so a link whose target is gone is found and replaced too.
  if (lstat(path.c_str(), &existing) == 0) {
    if (!S_ISLNK(existing.st_mode)) {
      return Error{path + " exists and is not a symbolic link; not replacing it"};
    }
    if (unlink(path.c_str()) != 0) return system_error("cannot replace " + path);
  }
  if (symlink(slave_path_.c_str(), path.c_str()) != 0) {
    return system_error("cannot link " + path + " to " + slave_path_);
  }
  // Set only after success, so the destructor never considers a path where linking failed.
  link_ = path;
  return ok_status();
}

}  // namespace plectrel::sim
