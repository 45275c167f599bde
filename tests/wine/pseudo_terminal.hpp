#pragma once
// A pseudo-terminal standing in for the serial port: the test writes the device's bytes to the
// master side, the driver reads them from the terminal's path.
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace plectrel::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("cannot create a pseudo-terminal");
    }
    path_ = ptsname(master_);
    // Raw from the start, and held open by the test: bytes written before the driver opens the
    // terminal wait for it unchanged (no echo, no line editing), and the terminal lives on
    // between the driver's opens.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios settings{};
    if (slave_ < 0 || tcgetattr(slave_, &settings) != 0) {
      throw std::runtime_error("cannot open " + path_);
    }
    cfmakeraw(&settings);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) {
      throw std::runtime_error("cannot make " + path_ + " raw");
    }
  }
  ~PseudoTerminal() { hang_up(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const { return path_; }

  // The test's own descriptor of the terminal, to set and read its settings.
  int slave() const { return slave_; }

  void write(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("cannot write to " + path_);
      written += static_cast<std::size_t>(n);
    }
  }

  // Closes both sides: whoever has the terminal open sees the line hang up, as when a USB
  // adapter is pulled out.
  void hang_up() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace plectrel::testing
