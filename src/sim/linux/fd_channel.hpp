#pragma once
// The packet channel over a file descriptor: a regular file, a pipe, or a pseudo-terminal's
// master side. Every wait also watches the termination signals.
#include <ostream>
#include <string>

#include "sim/packet_channel.hpp"

namespace plectrel::sim {

enum class ChannelKind {
  Stream,          // a file or a pipe: always read
  PseudoTerminal,  // read only while its slave side is open
};

class FdChannel final : public PacketChannel {
 public:
  // `slave_path` names the pseudo-terminal's slave side (for the drain); empty for a stream.
  FdChannel(int fd, ChannelKind kind, int signal_fd, std::ostream& log, std::string slave_path = {})
      : fd_(fd),
        kind_(kind),
        signal_fd_(signal_fd),
        log_(log),
        slave_path_(std::move(slave_path)) {}

  Progress sleep_until(SimClock::time_point deadline) override;
  bool reader_present() override;
  Result<Progress> send(const Packet& packet) override;
  Progress drain() override;

 private:
  // Waits up to `timeout_ns` (negative: without limit) for the signals or for room to write.
  enum class Woken { Signal, Writable, Timeout };
  Woken wait(long long timeout_ns, bool for_writing);

  int fd_;
  ChannelKind kind_;
  int signal_fd_;
  std::ostream& log_;
  std::string slave_path_;
  bool told_closed_ = false;
  unsigned packets_since_look_ = 0;  // packets sent since the signals were last looked at
};

}  // namespace plectrel::sim
