#pragma once
// Where the driver's key and mouse events go: the system's input stream, a trace, a text, a
// tape. Every call reaches the stream in call order. The layout the events are typed for is
// asked elsewhere (layout_queries.hpp): what sends the events never needs to ask it.
//
// The events are the driver's own, in no system's encoding: each system's sink turns them into
// its calls (Windows: keybd_event, mouse_event, SendInput; Linux: the uinput device's events).
#include <cstdint>

namespace plectrel {

// Which way a key or a mouse button goes.
enum class KeyDirection : std::uint8_t { Press, Release };

enum class MouseButton : std::uint8_t { Left, Right, Middle };

class InputSink {
 public:
  virtual ~InputSink() = default;

  // One press or release of a virtual key (a Windows virtual-key code, the keymap's key names'
  // own numbers), with the scan code the layout gave it.
  virtual void send_key(std::uint8_t virtual_key, std::uint8_t scan_code,
                        KeyDirection direction) = 0;

  // The AltGr key pressed or released around a key, for the key's AltGr character: the system's
  // own AltGr key (Windows: right Alt, VK_RMENU), with the scan code the layout gave that.
  virtual void send_altgr(std::uint8_t scan_code, KeyDirection direction) = 0;

  // One Unicode character typed without a key: its press or release.
  virtual void send_unicode(char32_t character, KeyDirection direction) = 0;

  // The pointer moved by signed relative amounts: dx right, dy down.
  virtual void send_pointer_motion(std::int32_t dx, std::int32_t dy) = 0;

  virtual void send_mouse_button(MouseButton button, KeyDirection direction) = 0;
};

}  // namespace plectrel
