#include "platform/reload_requests.hpp"

namespace plectrel {
namespace {

// Windows has no SIGHUP, and nothing else asks for a reload there.
class NoReloadRequests final : public ReloadRequests {
 public:
  bool take_request() override { return false; }
};

}  // namespace

Result<std::unique_ptr<ReloadRequests>> listen_for_reload_requests() {
  return std::unique_ptr<ReloadRequests>(std::make_unique<NoReloadRequests>());
}

}  // namespace plectrel
