#pragma once
// Where the driver's key and mouse events go: the system's input stream, a trace, a text, a
// tape. Every call reaches the stream in call order. The layout the events are typed for is
// asked elsewhere (layout_queries.hpp): what sends the events never needs to ask it.
#include <cstdint>

#include "base/win32_constants.hpp"

namespace plectrel {

class InputSink {
 public:
  virtual ~InputSink() = default;

  // One key press (flags 0) or release (flags KEYEVENTF_KEYUP). Only the low 8 bits of key and
  // scan code exist here.
  virtual void keybd_event(std::uint8_t virtual_key, std::uint8_t scan_code,
                           std::uint32_t flags) = 0;

  // MOUSEEVENTF_MOVE with signed relative amounts (dx right, dy down), or one button flag alone
  // with dx = dy = 0.
  virtual void mouse_event(std::uint32_t flags, std::int32_t dx, std::int32_t dy) = 0;

  // One Unicode character typed without a key (SendInput with KEYEVENTF_UNICODE): its press
  // (flags 0) or release (flags KEYEVENTF_KEYUP).
  virtual void send_unicode(char32_t character, std::uint32_t flags) = 0;
};

}  // namespace plectrel
