#pragma once
// An output that may gather what one packet produces and write it out in one go once the packet
// has been handled: one write instead of one per line keeps the system calls after the first line
// from standing between its reader and the processor. Outside a packet every line goes out at
// once, and nothing gathered is kept past the packet, so a reader never waits on the driver's
// buffer while the driver waits for the device.
namespace plectrel {

class PacketOutputBatch {
 public:
  virtual ~PacketOutputBatch() = default;
  virtual void packet_begins() = 0;
  // Writes out all that was gathered since packet_begins().
  virtual void packet_handled() = 0;
};

}  // namespace plectrel
