#pragma once
// The start-up steps that come before the device: the banner and the NumLock state.
#include "base/message_sink.hpp"
#include "platform/input_services.hpp"

namespace plectrel {

void print_banner(const MessageSink& messages);

// Switches the system's NumLock off when it is on and its key is up, so that it starts off like
// the driver's NUM latch.
void switch_numlock_off(LayoutQueries& layout, InputSink& sink);

}  // namespace plectrel
