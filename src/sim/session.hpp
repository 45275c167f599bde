#pragma once
// A session of the simulated keyboard: like the device, it first reports idle packets (enough
// for the driver's 20-byte probe to see well-formed packets, and only once a reader is there),
// then the script's packets, then it goes on reporting its last state for a while, or until it is
// interrupted.
#include <optional>
#include <ostream>
#include <string>

#include "sim/packet_channel.hpp"
#include "sim/timeline.hpp"

namespace plectrel::sim {

// The device sends 5-byte packets at 2400 baud (10 bits a byte): 48 packets a second.
inline constexpr int kPacketsPerSecond = 48;
inline constexpr int kLeadInPackets = 24;  // half a second of idle before the script
inline constexpr int kTailPackets = 24;    // half a second of the last state after it

enum class Pacing {
  DeviceRate,  // 48 packets a second
  Fast,        // as fast as the reader takes them
};

struct SessionOptions {
  Pacing script_pacing = Pacing::DeviceRate;
  // The lead-in and tail are paced whenever a reader has to keep up in real time (a
  // pseudo-terminal), whatever the script's pacing.
  Pacing edge_pacing = Pacing::DeviceRate;
  bool stay = false;  // after the script, report the last state until interrupted
  std::optional<int> reader_timeout_seconds;
};

// Runs the session on the channel; messages go to `log`. Returns the exit status.
int run_session(const Timeline& timeline, const SessionOptions& options, PacketChannel& channel,
                std::ostream& log);

}  // namespace plectrel::sim
