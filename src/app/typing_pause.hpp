#pragma once
// Pause typing, as the process events report it (the notification area's menu item, through the
// session driver's pause): taken between two packets, like a reload, by the work between
// packets that runs after it.
#include "app/packet_pump.hpp"
#include "platform/process_events.hpp"

namespace plectrel {

class TypingPause final : public BetweenPackets {
 public:
  // `next` runs after the pause is looked at, before every packet.
  TypingPause(const ProcessEvents& events, BetweenPackets& next) : events_(events), next_(next) {}

  void before_packet(PacketPump& pump) override {
    const bool paused = events_.typing_paused();
    if (paused && !pump.typing_paused()) pump.pause_typing();
    if (!paused && pump.typing_paused()) pump.resume_typing();
    next_.before_packet(pump);
  }

 private:
  const ProcessEvents& events_;
  BetweenPackets& next_;
};

}  // namespace plectrel
