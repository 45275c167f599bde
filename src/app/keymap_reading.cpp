/*
 * Adapts the system's whole-file reader to the callback the keymap loader expects. Both public
 * functions build the same callback and differ in deadline, waiting notice and time-out text. Each
 * call sets the limits for one file, reads it, and translates the outcome; the bytes reach the
 * loader only after a full read.
 */
#include "app/keymap_reading.hpp"

#include <optional>
#include <utility>

namespace plectrel {
namespace {

using Clock = std::chrono::steady_clock;

KeymapLoad keymap_load(FileReading& reading, std::string& bytes, const std::string& timed_out) {
  switch (reading.outcome) {
    case FileReading::Outcome::Read:
      bytes = std::move(reading.bytes);
      return {};
    case FileReading::Outcome::NotOpened:
      return {KeymapLoad::Outcome::NotOpened, reading.reason};
    case FileReading::Outcome::ReadFailed:
      return {KeymapLoad::Outcome::ReadFailed, reading.reason};
    // A stop has its own outcome and carries no reason, which keeps it apart from a failed read.
    case FileReading::Outcome::Stopped:
      return {KeymapLoad::Outcome::Abandoned, {}};
    case FileReading::Outcome::TimedOut:
      return {KeymapLoad::Outcome::ReadFailed, timed_out};
  }
  return {KeymapLoad::Outcome::ReadFailed, "read error"};
}

KeymapFileReader keymap_reader(const WholeFileReader& read, ProcessEvents& events,
                               std::optional<Clock::time_point> deadline,
                               std::function<void(const std::string& path)> waiting,
                               std::string timed_out) {
  // `read` and `events` are captured by reference, so both must outlive the returned reader; the
  // rest is owned by it.
  return [&read, &events, deadline, waiting = std::move(waiting), timed_out = std::move(timed_out)](
             const std::string& path, std::uint64_t most, std::string& bytes) {
    FileReadLimits limits{most, deadline, nullptr};
    if (waiting) limits.waiting = [&] { waiting(path); };
    FileReading reading = read(path, limits, events);
    return keymap_load(reading, bytes, timed_out);
  };
}

}  // namespace

KeymapFileReader waiting_keymap_reader(const WholeFileReader& read, ProcessEvents& events,
                                       std::function<void(const std::string& path)> waiting) {
  return keymap_reader(read, events, std::nullopt, std::move(waiting), {});
}

KeymapFileReader bounded_keymap_reader(const WholeFileReader& read, ProcessEvents& events,
                                       std::chrono::milliseconds wait) {
  // The deadline is fixed once, here, and shared by all files: with a wait of 500 ms, a first file
  // that takes 300 leaves 200 for the next.
  return keymap_reader(read, events, Clock::now() + wait, nullptr,
                       "its end did not come within " + std::to_string(wait.count()) + " ms");
}

}  // namespace plectrel
