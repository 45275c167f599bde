#include "sim/session.hpp"

namespace plectrel::sim {
namespace {

// The deadlines of the packets, 1/48 s apart, counted from a start so that they do not drift.
class PacketClock {
 public:
  explicit PacketClock(Pacing pacing) : pacing_(pacing) { restart(); }

  // Waits for the next packet's turn.
  Progress wait(PacketChannel& channel) {
    if (pacing_ == Pacing::Fast) return Progress::Going;
    ++ticks_;
    const auto deadline =
        start_ + std::chrono::nanoseconds(ticks_ * 1'000'000'000LL / kPacketsPerSecond);
    // A reader that kept a send waiting puts the clock behind: start again from now rather than
    // catch up with a burst the device could never send.
    if (SimClock::now() - deadline > std::chrono::milliseconds(100)) {
      restart();
      return Progress::Going;
    }
    return channel.sleep_until(deadline);
  }

 private:
  void restart() {
    start_ = SimClock::now();
    ticks_ = 0;
  }

  Pacing pacing_;
  SimClock::time_point start_;
  long long ticks_ = 0;
};

enum class Outcome { Done, Interrupted, Failed };

class Sender {
 public:
  Sender(PacketChannel& channel, std::ostream& log) : channel_(channel), log_(log) {}

  // Sends `count` packets of `state`; a negative count sends until interrupted.
  Outcome send(const DeviceState& state, long long count, PacketClock& clock) {
    const Packet packet = encode_packet(state.code, state.mouse, state.tx, state.ty);
    for (long long i = 0; count < 0 || i < count; ++i) {
      if (clock.wait(channel_) == Progress::Interrupted) return Outcome::Interrupted;
      if (const Outcome sent = send_one(packet); sent != Outcome::Done) return sent;
    }
    return Outcome::Done;
  }

  // Idle packets until a reader has taken kLeadInPackets of them in a row; packets sent while
  // nobody reads are not sent at all, as they would be lost on a serial line.
  Outcome lead_in(const SessionOptions& options) {
    PacketClock clock(options.edge_pacing);
    const Packet idle = encode_packet(0, MouseMode::Off, 0, 0);
    const long long give_up = options.reader_timeout_seconds
                                  ? *options.reader_timeout_seconds * 1LL * kPacketsPerSecond
                                  : -1;
    long long waited = 0;
    bool waiting = false;
    for (int sent = 0; sent < kLeadInPackets;) {
      if (clock.wait(channel_) == Progress::Interrupted) return Outcome::Interrupted;
      if (!channel_.reader_present()) {
        sent = 0;
        waiting = true;
        if (options.edge_pacing == Pacing::Fast) return fail("nobody reads the packets");
        if (give_up >= 0 && ++waited > give_up) {
          return fail("nobody opened the port within " +
                      std::to_string(*options.reader_timeout_seconds) + " s");
        }
        continue;
      }
      if (waiting) log_ << "plectrel-sim: the port is open; the keyboard starts\n";
      waiting = false;
      if (const Outcome done = send_one(idle); done != Outcome::Done) return done;
      ++sent;
    }
    return Outcome::Done;
  }

  Outcome fail(const std::string& message) {
    log_ << "plectrel-sim: " << message << "\n";
    return Outcome::Failed;
  }

 private:
  Outcome send_one(const Packet& packet) {
    auto sent = channel_.send(packet);
    if (!sent) return fail(sent.error().message);
    return sent.value() == Progress::Interrupted ? Outcome::Interrupted : Outcome::Done;
  }

  PacketChannel& channel_;
  std::ostream& log_;
};

// The exit status of a session that stopped before its end.
int status_of(Outcome outcome, std::ostream& log) {
  if (outcome == Outcome::Interrupted) log << "plectrel-sim: interrupted\n";
  return outcome == Outcome::Done ? 0 : 1;
}

}  // namespace

int run_session(const Timeline& timeline, const SessionOptions& options, PacketChannel& channel,
                std::ostream& log) {
  Sender sender(channel, log);
  if (const Outcome led = sender.lead_in(options); led != Outcome::Done) {
    return status_of(led, log);
  }
  PacketClock script_clock(options.script_pacing);
  for (const PacketRun& run : timeline.runs) {
    const Outcome sent = sender.send(run.state, run.count, script_clock);
    if (sent != Outcome::Done) return status_of(sent, log);
  }
  if (options.stay) {
    // Only an interruption ends this, and it is the expected end.
    PacketClock stay_clock(Pacing::DeviceRate);
    const Outcome stayed = sender.send(timeline.final_state, -1, stay_clock);
    return stayed == Outcome::Interrupted ? 0 : status_of(stayed, log);
  }
  PacketClock tail_clock(options.edge_pacing);
  const Outcome tail = sender.send(timeline.final_state, kTailPackets, tail_clock);
  if (tail != Outcome::Done) return status_of(tail, log);
  return status_of(channel.drain() == Progress::Interrupted ? Outcome::Interrupted : Outcome::Done,
                   log);
}

}  // namespace plectrel::sim
