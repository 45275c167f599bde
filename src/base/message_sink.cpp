#include "base/message_sink.hpp"

namespace plectrel {

void MessageSink::write(Severity /*severity*/, std::string_view text) const {
  *stream_ << text;
  stream_->flush();
}

}  // namespace plectrel
