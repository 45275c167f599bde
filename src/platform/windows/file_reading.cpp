#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ios>

#include "base/file_path.hpp"
#include "platform/platform.hpp"

namespace plectrel {

// A Windows file opens without waiting for anyone: a named pipe with no server fails to open
// at once. The C++ library reads it, as it always did, with the C library's reasons.
FileReading read_whole_file(const std::string& path, const FileReadLimits& limits,
                            ProcessEvents& /*events*/) {
  errno = 0;
  std::ifstream file(file_path(path), std::ios::binary);
  if (!file) {
    return {FileReading::Outcome::NotOpened, {}, errno != 0 ? std::strerror(errno) : "cannot open"};
  }
  FileReading reading;
  char block[65536];
  // The stream buffer reports a failed read by throwing, whatever the stream's exception mask.
  try {
    while (reading.bytes.size() < limits.most) {
      const auto wanted = static_cast<std::streamsize>(
          std::min<std::uint64_t>(sizeof block, limits.most - reading.bytes.size()));
      const std::streamsize got = file.rdbuf()->sgetn(block, wanted);
      if (got <= 0) break;
      reading.bytes.append(block, static_cast<std::size_t>(got));
    }
  } catch (const std::ios_base::failure& failure) {
    return {FileReading::Outcome::ReadFailed, std::move(reading.bytes), failure.code().message()};
  }
  return reading;
}

}  // namespace plectrel
