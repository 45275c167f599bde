#pragma once
// A pseudo-terminal standing in for the device on a serial port: the test writes the device's
// bytes to the master side, the driver opens the slave side by its path. Both sides start raw,
// so no byte is translated, swallowed or echoed before the driver sets the port up; bytes
// written before the driver opens the port wait in the terminal until it reads them.
#include <string>

namespace plectrel::testing {

class Pty {
 public:
  Pty();
  ~Pty() { unplug(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& path() const { return path_; }

  // The test's own descriptor of the slave side: it keeps the terminal as it is while the driver
  // closes and re-opens it. The test never reads from it.
  int slave() const { return slave_; }

  void write(const std::string& bytes);

  // Waits until the driver has read everything written so far, but for at most `may_remain`
  // bytes; false if it has not within the tests' patience. (The driver need not take the start
  // of a packet before the rest of it has arrived.)
  bool wait_until_read(int may_remain = 0) const;

  // Closes both sides, as when a USB adapter is pulled out: the driver's descriptor hangs up and
  // the path goes away.
  void unplug();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace plectrel::testing
