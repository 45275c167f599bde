#pragma once
// Where the simulated keyboard's packets go (a pseudo-terminal, a file, standard output), and
// the clock they are paced by.
#include <chrono>

#include "base/result.hpp"
#include "recognizer/packet.hpp"

namespace plectrel::sim {

using SimClock = std::chrono::steady_clock;

enum class Progress {
  Going,
  Interrupted,  // the user asked the simulator to stop (Ctrl-C, a termination signal)
};

class PacketChannel {
 public:
  virtual ~PacketChannel() = default;

  // Waits until `deadline`.
  virtual Progress sleep_until(SimClock::time_point deadline) = 0;

  // Whether someone has the channel open for reading; a file or a pipe always has.
  virtual bool reader_present() = 0;

  // Sends one packet whole; waits while the reader has no room for it.
  virtual Result<Progress> send(const Packet& packet) = 0;

  // Waits, for a bounded time, until the reader has taken every byte sent: a pseudo-terminal
  // drops what was not read when it closes.
  virtual Progress drain() = 0;
};

}  // namespace plectrel::sim
