// Prints every keyboard and mouse event that reaches the system, as the low-level hooks see them,
// in the words of plectrel's trace output ("key down 0x41 0x1e", "unicode down 0x00e9",
// "mouse move 3 -1", "mouse left down"), one line each, flushed at once. A character typed without
// a key arrives as VK_PACKET with a UTF-16 unit for a scan code; the two halves of a character
// beyond the BMP make one line.
//
// Before the hooks go in it puts the pointer in the middle of the screen and prints
// "ready WIDTH HEIGHT X Y"; motion is the difference between the pointer positions of successive
// mouse events, so the pointer must stay on the screen.
#include <windows.h>

#include <cstdio>

namespace {

POINT last_position;
DWORD pending_high_surrogate = 0;  // the first half of a character, waiting for its second

void print_line(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LRESULT CALLBACK on_key(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const bool up = (key->flags & LLKHF_UP) != 0 || message == WM_KEYUP || message == WM_SYSKEYUP;
    char line[64];
    if (key->vkCode == VK_PACKET) {
      const DWORD unit = key->scanCode;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        pending_high_surrogate = unit;
        return CallNextHookEx(nullptr, code, message, data);
      }
      DWORD character = unit;
      if (unit >= 0xDC00 && unit <= 0xDFFF && pending_high_surrogate != 0) {
        character = 0x10000 + ((pending_high_surrogate - 0xD800) << 10) + (unit - 0xDC00);
      }
      pending_high_surrogate = 0;
      std::snprintf(line, sizeof line, "unicode %s 0x%04lx", up ? "up" : "down", character);
    } else {
      std::snprintf(line, sizeof line, "key %s 0x%02lx 0x%02lx", up ? "up" : "down", key->vkCode,
                    key->scanCode);
    }
    print_line(line);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

const char* button_event(WPARAM message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      return "mouse left down";
    case WM_LBUTTONUP:
      return "mouse left up";
    case WM_RBUTTONDOWN:
      return "mouse right down";
    case WM_RBUTTONUP:
      return "mouse right up";
    case WM_MBUTTONDOWN:
      return "mouse middle down";
    case WM_MBUTTONUP:
      return "mouse middle up";
    default:
      return nullptr;
  }
}

LRESULT CALLBACK on_mouse(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    char line[64];
    if (message == WM_MOUSEMOVE) {
      std::snprintf(line, sizeof line, "mouse move %ld %ld", mouse->pt.x - last_position.x,
                    mouse->pt.y - last_position.y);
    } else if (const char* button = button_event(message)) {
      std::snprintf(line, sizeof line, "%s", button);
    } else {
      std::snprintf(line, sizeof line, "mouse message 0x%04x", static_cast<unsigned>(message));
    }
    last_position = mouse->pt;
    print_line(line);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

int main() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  SetCursorPos(width / 2, height / 2);
  GetCursorPos(&last_position);
  const HINSTANCE self = GetModuleHandleA(nullptr);
  if (!SetWindowsHookExA(WH_KEYBOARD_LL, on_key, self, 0) ||
      !SetWindowsHookExA(WH_MOUSE_LL, on_mouse, self, 0)) {
    std::fprintf(stderr, "recorder: cannot install the hooks (error %lu)\n", GetLastError());
    return 1;
  }
  char ready[64];
  std::snprintf(ready, sizeof ready, "ready %d %d %ld %ld", width, height, last_position.x,
                last_position.y);
  print_line(ready);
  // The hooks run inside this thread's message loop.
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
