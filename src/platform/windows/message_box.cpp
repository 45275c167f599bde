#include "platform/windows/message_box.hpp"

#include <windows.h>

namespace plectrel {

void show_not_detected_box() {
  MessageBoxA(nullptr, "Error!", "Plectrel not detected", MB_ICONERROR | MB_OK);
}

}  // namespace plectrel
