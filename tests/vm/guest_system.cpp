/*
 * Prepares a bare guest machine, runs the caller's work in it and reports the outcome on the
 * console. The setup steps hand each result they depend on to check(), which throws a Failure;
 * run_as_init() catches it, prints it through say() and still reaches the power-off. Work that
 * needs /proc, /sys or device nodes has to call mount_filesystems() first.
 */
#include "guest_system.hpp"

#include <fcntl.h>
#include <linux/reboot.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>

namespace plectrel::vm {

void say(const std::string& line) {
  const std::string text = "GUEST " + line + "\n";
  [[maybe_unused]] auto written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// Reads errno, so nothing that may change it can come between the failed call and this one.
void check(bool ok, const std::string& what) {
  if (!ok) throw Failure{what + ": " + std::strerror(errno)};
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void mount_filesystems() {
  check(::mount("proc", "/proc", "proc", 0, nullptr) == 0, "mount /proc");
  check(::mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0, "mount /sys");
  // This has to precede /dev/pts, because a mount on /dev hides whatever was created beneath it.
  check(::mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr) == 0, "mount /dev");
  ::mkdir("/dev/pts", 0755);
  check(::mount("devpts", "/dev/pts", "devpts", 0, "mode=0620,ptmxmode=0666") == 0,
        "mount /dev/pts");
  check(::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0, "mount /tmp");
}

void load_module(const std::string& name) {
  const std::string path = "/lib/modules/" + name + ".ko";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0, "open " + path);
  const long result = ::syscall(SYS_finit_module, fd, "", 0);
  // close() may change errno; the load's own error is the one to report.
  const int error = errno;
  ::close(fd);
  errno = error;
  check(result == 0 || errno == EEXIST, "load " + path);
}

int run_as_init(const std::function<void()>& work) {
  try {
    work();
    say("DONE");
  } catch (const Failure& failure) {
    say("FAIL " + failure.what);
  } catch (const std::exception& error) {
    say(std::string("FAIL ") + error.what());
  }
  ::sync();
  // Any other process just returns, so running the program outside the guest does not switch the
  // machine off. The status is 0 even after a FAIL line.
  if (::getpid() == 1) ::reboot(LINUX_REBOOT_CMD_POWER_OFF);
  return 0;
}

}  // namespace plectrel::vm
