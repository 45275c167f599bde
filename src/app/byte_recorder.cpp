#include "app/byte_recorder.hpp"

#include <cerrno>
#include <cstring>
#include <ios>

#include "base/file_path.hpp"

namespace plectrel {

Result<ByteRecorder> ByteRecorder::open(const std::string& path, std::ostream& err) {
  auto file = std::make_unique<std::filebuf>();
  // Unbuffered: at the device's 240 bytes a second a write per byte costs nothing, and nothing
  // waits in a buffer when the driver is stopped. (Asked before the file opens, when every
  // library honours it.)
  file->pubsetbuf(nullptr, 0);
  errno = 0;
  if (file->open(file_path(path), std::ios::binary | std::ios::app) == nullptr) {
    return Error{"cannot open the record file " + path + ": " +
                 (errno != 0 ? std::strerror(errno) : "cannot open")};
  }
  return ByteRecorder(std::move(file), path, err);
}

void ByteRecorder::record(std::uint8_t byte) {
  if (!file_) return;
  errno = 0;
  const auto c = std::char_traits<char>::to_char_type(byte);
  if (file_->sputc(c) != std::char_traits<char>::eof() && file_->pubsync() == 0) return;
  *err_ << "plectrel: recording to " << path_
        << " stopped: " << (errno != 0 ? std::strerror(errno) : "write error") << "\n";
  file_.reset();
}

void ByteRecorder::record(std::span<const std::uint8_t> bytes) {
  if (!file_) return;
  errno = 0;
  const auto count = static_cast<std::streamsize>(bytes.size());
  if (file_->sputn(reinterpret_cast<const char*>(bytes.data()), count) == count &&
      file_->pubsync() == 0) {
    return;
  }
  *err_ << "plectrel: recording to " << path_
        << " stopped: " << (errno != 0 ? std::strerror(errno) : "write error") << "\n";
  file_.reset();
}

}  // namespace plectrel
