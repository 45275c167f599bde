#pragma once
// The process's resident memory, from the kernel's own count of its resident pages.
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace plectrel::soak {

// Bytes resident now, or -1 when /proc cannot be read.
inline std::int64_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t total_pages = 0;
  std::int64_t resident_pages = 0;
  if (!(statm >> total_pages >> resident_pages)) return -1;
  return resident_pages * sysconf(_SC_PAGESIZE);
}

}  // namespace plectrel::soak
