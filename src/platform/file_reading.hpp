#pragma once
// Reading a file whole while the driver runs (the keymaps, at start and at each reload): a FIFO,
// a pipe or a terminal named as such a file may keep its bytes back for as long as its other end
// likes, so the open must not wait for them and the wait for them must end on a stop request.
// A reload also gives up at a deadline: the driver that waits for a keymap types nothing.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/process_events.hpp"

namespace plectrel {

struct FileReadLimits {
  std::uint64_t most = 0;  // bytes read at most; of a longer file, that many
  // When the reading is given up; none: it waits as long as it takes.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // Called once, when the file's bytes do not come at once (a FIFO with no writer yet), so that
  // the user can be told what the driver waits for (may be empty).
  std::function<void()> waiting;
};

struct FileReading {
  enum class Outcome {
    Read,        // to its end, or to `most` bytes
    NotOpened,   // nothing was read
    ReadFailed,  // a read failed part-way
    Stopped,     // a stop was requested while the bytes were waited for
    TimedOut,    // the deadline came before the end
  };
  Outcome outcome = Outcome::Read;
  std::string bytes;   // what was read, whatever the outcome
  std::string reason;  // the system's reason, for NotOpened and ReadFailed
};

// The system's reader of whole files (platform.hpp: read_whole_file), as the application is
// given it.
using WholeFileReader =
    std::function<FileReading(const std::string& path, const FileReadLimits&, ProcessEvents&)>;

}  // namespace plectrel
