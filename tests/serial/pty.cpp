/*
 * Opens a raw pseudo-terminal pair, feeds bytes to the master and watches the slave's input queue
 * to learn when they have been consumed. Both descriptors stay open here until unplug, which the
 * destructor also runs.
 */
#include "pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "driver_process.hpp"

namespace plectrel::testing {

Pty::Pty() {
  termios raw{};
  ::cfmakeraw(&raw);
  char name[128] = {};
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  path_ = name;
  // The driver under test must not inherit them: a master it kept open would never hang up.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

void Pty::write(const std::string& bytes) {
  std::size_t written = 0;
  // A write may take only part of the bytes, so the loop resumes after those accepted.
  while (written < bytes.size()) {
    const ssize_t got = ::write(master_, bytes.data() + written, bytes.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
    written += static_cast<std::size_t>(got);
  }
}

bool Pty::wait_until_read(int may_remain) const {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    int unread = 0;
    // Asks the slave side, where written bytes queue until read; after unplug the descriptor is -1
    // and the result is false.
    if (::ioctl(slave_, TIOCINQ, &unread) != 0) return false;
    if (unread <= may_remain) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Pty::unplug() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  // Resetting to -1 makes a second call harmless, as when the destructor follows a test's own
  // unplug.
  master_ = slave_ = -1;
}

}  // namespace plectrel::testing
