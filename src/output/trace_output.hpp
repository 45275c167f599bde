#pragma once
// The trace output: every synthesized key and mouse event, and every chord handed to key output,
// as one line of text, flushed at once; the lines of one packet are gathered and written
// together once it has been handled. The layout is the US table and NumLock reads as off, so
// a trace is the same on every machine.
#include <ostream>

#include "layout/us_layout_services.hpp"
#include "output/chord_observer.hpp"
#include "output/event_line.hpp"
#include "output/packet_output_batch.hpp"

namespace plectrel {

class TraceOutput final : public UsLayoutQueries, public ChordObserver, public PacketOutputBatch {
 public:
  explicit TraceOutput(std::ostream& out) : out_(out) {}

  void send_key(std::uint8_t virtual_key, std::uint8_t scan_code, KeyDirection direction) override;
  void send_unicode(char32_t character, KeyDirection direction) override;
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override;
  void send_mouse_button(MouseButton button, KeyDirection direction) override;
  void chord_emitted(ChordCode code) override;
  void packet_begins() override { gathering_ = true; }
  void packet_handled() override;

 private:
  // Ends `line` and hands it to the stream.
  void write_line(EventLine& line);
  // What the stream holds goes out; a failure sets its badbit, as std::ostream::flush does.
  void flush();

  std::ostream& out_;
  bool gathering_ = false;
};

}  // namespace plectrel
