#pragma once
// Files that must survive a crash and a second copy of the program at once (the trainer's
// progress): an exclusive lock between processes, and a file replaced whole and synced to disk.
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace plectrel {

// Held while the object lives; released when it goes (and by the system when the process ends).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// The exclusive lock of the file `lock_path` (made when missing), waiting while another process
// holds it. Failing to make the file is the first sign of a folder the program may not write.
Result<std::unique_ptr<FileLock>> lock_file(const std::string& lock_path);

// `path` replaced by `contents`: written to a new file of a name no other process uses, beside
// it, synced, then renamed over it, so that a crash leaves the old file or the new one whole.
Status replace_file(const std::string& path, std::string_view contents);

}  // namespace plectrel
