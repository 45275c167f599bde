/*
 * Pumps a recorded source through the packet loop and turns its ending into an exit status.
 */
#include "app/replay.hpp"

#include "app/packet_loop.hpp"

namespace plectrel {

int replay(ReplaySource& source, const std::string& name, PacketPump& pump,
           const ProcessEvents& events, std::ostream& err) {
  // A stop returns 0 before any read error is looked at.
  if (pump_bytes(source, pump, events) == LoopEnd::Stopped) return 0;
  if (source.read_error().empty()) return 0;
  err << "plectrel: cannot read " << name << ": " << source.read_error() << "\n";
  return 1;
}

}  // namespace plectrel
