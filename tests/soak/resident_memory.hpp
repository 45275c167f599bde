#pragma once
// The process's resident memory, from the kernel's own page counts in /proc/self/statm. Read
// with plain system calls into a stack buffer: the measurement itself allocates nothing, which
// matters under AddressSanitizer, whose quarantine keeps freed blocks resident for a while.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace plectrel::soak {

struct ResidentMemory {
  std::int64_t total = -1;      // every resident page, in bytes
  std::int64_t anonymous = -1;  // less the file-backed pages (program text, libraries)
};

// The counts now; both -1 when /proc cannot be read.
inline ResidentMemory resident_memory() {
  int fd;
  do fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {};
  char text[128] = {};
  ssize_t length;
  do length = ::read(fd, text, sizeof text - 1);
  while (length < 0 && errno == EINTR);
  ::close(fd);
  std::int64_t size = 0, resident = 0, file_backed = 0;
  if (length <= 0 ||
      std::sscanf(text, "%" SCNd64 " %" SCNd64 " %" SCNd64, &size, &resident, &file_backed) != 3) {
    return {};
  }
  const std::int64_t page = sysconf(_SC_PAGESIZE);
  return {resident * page, (resident - file_backed) * page};
}

}  // namespace plectrel::soak
