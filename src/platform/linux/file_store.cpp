#include "platform/file_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/linux/unique_fd.hpp"

namespace plectrel {
namespace {

Error os_error(const std::string& what, const std::string& path) {
  return Error{"cannot " + what + " " + path + ": " + std::strerror(errno)};
}

class FlockedFile final : public FileLock {
 public:
  explicit FlockedFile(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;  // closing it releases the lock
};

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t wrote = ::write(fd, contents.data(), contents.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    contents.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

int fsync_retrying(int fd) {
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

Result<std::unique_ptr<FileLock>> lock_file(const std::string& lock_path) {
  UniqueFd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return os_error("make the lock file", lock_path);
  int locked = 0;
  do {
    locked = ::flock(fd.get(), LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) return os_error("lock", lock_path);
  return std::unique_ptr<FileLock>(std::make_unique<FlockedFile>(std::move(fd)));
}

Status replace_file(const std::string& path, std::string_view contents) {
  std::vector<char> name(path.begin(), path.end());
  const std::string suffix = ".new-XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  const std::string temporary(name.data());
  if (!fd.valid()) return os_error("write", temporary);
  const auto give_up = [&](const std::string& what) {
    Error error = os_error(what, temporary);
    ::unlink(temporary.c_str());
    return error;
  };
  if (!write_all(fd.get(), contents)) return give_up("write");
  if (fsync_retrying(fd.get()) != 0) return give_up("sync");
  fd.reset();  // synced: what close could still report is already on disk
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    Error error{"cannot rename " + temporary + " to " + path + ": " + std::strerror(errno)};
    ::unlink(temporary.c_str());
    return error;
  }
  // The rename itself is on disk only once the folder is.
  UniqueFd folder(::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid() || fsync_retrying(folder.get()) != 0) {
    return os_error("sync the folder of", path);
  }
  return ok_status();
}

}  // namespace plectrel
