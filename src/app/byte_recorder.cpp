#include "app/byte_recorder.hpp"

#include <cerrno>
#include <cstring>

namespace plectrel {

Result<ByteRecorder> ByteRecorder::open(const std::string& path, std::ostream& err) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
  if (!file) return Error{"cannot open the record file " + path + ": " + std::strerror(errno)};
  // Unbuffered: at the device's 240 bytes a second a write per byte costs nothing, and nothing
  // waits in a buffer when the driver is stopped.
  if (std::setvbuf(file.get(), nullptr, _IONBF, 0) != 0) {
    return Error{"cannot make the record file " + path + " unbuffered"};
  }
  return ByteRecorder(std::move(file), path, err);
}

void ByteRecorder::record(std::uint8_t byte) {
  if (!file_) return;
  if (std::fputc(byte, file_.get()) != EOF) return;
  *err_ << "plectrel: recording to " << path_ << " stopped: " << std::strerror(errno) << "\n";
  file_.reset();
}

}  // namespace plectrel
