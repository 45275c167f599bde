#pragma once
// Bytes that one read() brought in together, handed out one at a time: the readers above take a
// byte per call, but a descriptor that already holds several should cost one system call, not
// one per byte.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

namespace plectrel {

// What a refill brought: a byte, nothing this time (EINTR, EAGAIN), or the end (end of file or
// a read error; errno tells which).
enum class Refill { Byte, NoData, Ended };

template <std::size_t Capacity>
class ArrivedBytes {
 public:
  // The next byte of the last read, if any is left.
  bool take(std::uint8_t& byte) {
    if (next_ >= count_) return false;
    byte = bytes_[next_++];
    return true;
  }

  bool empty() const { return next_ >= count_; }

  // As many of the bytes left as fit in `into`; how many.
  std::size_t take(std::span<std::uint8_t> into) {
    std::size_t taken = 0;
    while (taken < into.size() && next_ < count_) into[taken++] = bytes_[next_++];
    return taken;
  }

  // One read of whatever `descriptor` holds; the first byte goes to `byte`, the rest wait here.
  Refill refill(int descriptor, std::uint8_t& byte) {
    const ssize_t got = ::read(descriptor, bytes_.data(), bytes_.size());
    if (got > 0) {
      count_ = static_cast<std::size_t>(got);
      next_ = 1;
      byte = bytes_[0];
      return Refill::Byte;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Refill::NoData;
    return Refill::Ended;
  }

  void clear() { count_ = next_ = 0; }

  static constexpr std::size_t capacity() { return Capacity; }

 private:
  std::array<std::uint8_t, Capacity> bytes_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

}  // namespace plectrel
