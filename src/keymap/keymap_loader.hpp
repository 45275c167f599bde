#pragma once
// Reading a keymap file: whole lines, numbered from 1, each handed to the line parser.
#include <cstdint>
#include <functional>
#include <string>

#include "keymap/keymap_parser.hpp"

namespace plectrel {

// What became of one keymap file.
struct KeymapLoad {
  enum class Outcome {
    Read,        // opened and read to its end, whatever its lines held
    NotOpened,   // nothing was read
    ReadFailed,  // the file could not be read whole, or was emptied as it was read: nothing
                 // of it was loaded
    Abandoned,   // the reader gave up before the end because the program is stopping: nothing
                 // of it was loaded, and there is nothing to tell
  };
  Outcome outcome = Outcome::Read;
  std::string reason;  // the system's reason, when not Read (may be empty when not known)

  bool opened() const { return outcome != Outcome::NotOpened; }
  bool read_whole() const { return outcome == Outcome::Read; }
};

// No keymap comes near 64 MiB: what is read of a file is at most one byte more, which the line
// reader then refuses, so that a device without end (/dev/zero) is not read for ever.
inline constexpr std::uint64_t kKeymapBytesRead = (std::uint64_t{64} << 20) + 1;

// Reads the file at `path` whole, at most `most` bytes, into `bytes`: Read, NotOpened or
// ReadFailed with the system's reason, or Abandoned. The driver reads through the system, so
// that a FIFO with nobody at its other end does not hold it past a stop request.
using KeymapFileReader =
    std::function<KeymapLoad(const std::string& path, std::uint64_t most, std::string& bytes)>;

// The same through the C++ library, which waits for the file as long as it takes.
KeymapLoad read_keymap_file(const std::string& path, std::uint64_t most, std::string& bytes);

// Loads a keymap file line by line into context.table, its bytes read by `read`. Prints nothing
// itself when the file cannot be opened or read; the caller says so as it sees fit.
KeymapLoad load_keymap(const std::string& path, KeymapContext& context,
                       const KeymapFileReader& read);
KeymapLoad load_keymap(const std::string& path, KeymapContext& context);

}  // namespace plectrel
