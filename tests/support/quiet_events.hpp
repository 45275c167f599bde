#pragma once
// Process events for tests that run the driver in-process: only the program asks for a stop;
// reloads come when the test says so (before the packets it names, counted from 1, after the step
// it gives for each, such as rewriting a keymap file).
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "platform/process_events.hpp"

namespace plectrel::testing {

class QuietEvents final : public ProcessEvents {
 public:
  QuietEvents() = default;
  explicit QuietEvents(std::map<int, std::function<void()>> reloads)
      : reloads_(std::move(reloads)) {}

  bool stop_requested() const override { return stop_requested_; }
  void request_stop() override { stop_requested_ = true; }
  // Asked once per packet, just before the packet is handled.
  bool take_reload_request() override {
    auto step = reloads_.find(++packet_);
    if (step == reloads_.end()) return false;
    step->second();
    return true;
  }
  void wait(std::chrono::milliseconds delay) override { std::this_thread::sleep_for(delay); }

 private:
  std::map<int, std::function<void()>> reloads_;
  int packet_ = 0;
  bool stop_requested_ = false;
};

}  // namespace plectrel::testing
