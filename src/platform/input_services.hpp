#pragma once
// A system's input services: the sink the driver's events go to and the layout they are typed
// for, in one object, as an output is opened (the system's own, the trace, the text). The core
// takes each half where it needs it: key output and mouse mode the sink, the keymap parser the
// layout.
#include "platform/input_sink.hpp"
#include "platform/layout_queries.hpp"

namespace plectrel {

class InputServices : public InputSink, public LayoutQueries {};

}  // namespace plectrel
