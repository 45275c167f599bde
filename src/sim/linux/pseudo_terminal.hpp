#pragma once
// The simulated keyboard's serial port: a pseudo-terminal whose slave side the driver opens
// like a serial port. Raw, 2400 baud, so the bytes pass unchanged.
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "platform/linux/unique_fd.hpp"

namespace plectrel::sim {

class PseudoTerminal {
 public:
  // Opens a new pseudo-terminal. Its slave side is opened and closed once, so that the master
  // reports a hang-up until the reader opens it.
  static Result<std::unique_ptr<PseudoTerminal>> create();

  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  // Removes the link, if it still names this terminal.
  ~PseudoTerminal();

  int master() const { return master_.get(); }
  const std::string& slave_path() const { return slave_path_; }

  // Makes `path` a symbolic link to the slave side; an old symbolic link there is replaced,
  // anything else is left alone and is an error.
  Status link_as(const std::string& path);

 private:
  PseudoTerminal(UniqueFd master, std::string slave_path)
      : master_(std::move(master)), slave_path_(std::move(slave_path)) {}

  UniqueFd master_;
  std::string slave_path_;
  std::optional<std::string> link_;
};

}  // namespace plectrel::sim
