#pragma once
// A replay read from a descriptor: a file, a FIFO or standard input. Each wait polls the
// descriptor together with the process's signal descriptor, so a replay from a pipe that stays
// silent still ends on a stop request.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/linux/arrived_bytes.hpp"
#include "platform/process_events.hpp"
#include "platform/replay_source.hpp"

namespace plectrel {

class LinuxReplaySource final : public ReplaySource {
 public:
  // Opens `path`, or takes standard input for "-" (which is then left open).
  static Result<std::unique_ptr<LinuxReplaySource>> open(const std::string& path,
                                                         ProcessEvents& events);
  ~LinuxReplaySource() override;
  LinuxReplaySource(const LinuxReplaySource&) = delete;
  LinuxReplaySource& operator=(const LinuxReplaySource&) = delete;

  ReadOutcome read_byte(std::uint8_t& byte) override;
  // Straight into `buffer`: one read() of whatever the descriptor holds, up to its size.
  ReadOutcome read_bytes(std::span<std::uint8_t> buffer, std::size_t& count) override;
  const std::string& read_error() const override { return error_; }

 private:
  LinuxReplaySource(int descriptor, bool owned, ProcessEvents& events)
      : descriptor_(descriptor), owned_(owned), events_(events) {}
  // Waits until the descriptor has something to say; false on a stop request.
  bool wait_readable();

  int descriptor_;
  bool owned_;
  ProcessEvents& events_;
  std::string error_;
  bool ended_ = false;
  ArrivedBytes<4096> arrived_;
};

}  // namespace plectrel
