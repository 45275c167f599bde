/*
 * Lets processes take turns on a file and replaces a file's contents in one step. lock_file
 * returns an object that holds the lock until it is destroyed. replace_file writes a temporary
 * file beside the target and renames it over the target once its data is flushed; it takes no lock
 * itself, so callers that must not overlap hold one around it.
 */
#include "platform/file_store.hpp"

#include <windows.h>

#include "platform/windows/error_text.hpp"
#include "platform/windows/wide_text.hpp"

namespace plectrel {
namespace {

// Reads the thread's last error, so call it before any other system call can change that value.
Error os_error(const std::string& what, const std::string& path) {
  return Error{"cannot " + what + " " + path + ": " + last_error_text()};
}

class LockedFile final : public FileLock {
 public:
  explicit LockedFile(HANDLE file) : file_(file) {}
  ~LockedFile() override {
    OVERLAPPED whole{};
    UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

 private:
  HANDLE file_;
};

}  // namespace

Result<std::unique_ptr<FileLock>> lock_file(const std::string& lock_path) {
  // Sharing is wide open so that a second process can open the file too and then wait at the lock.
  // The file stays on disk after the lock is released.
  const HANDLE file = CreateFileW(wide_text(lock_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os_error("make the lock file", lock_path);
  OVERLAPPED whole{};
  // Without LOCKFILE_FAIL_IMMEDIATELY this blocks until the present holder lets go.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
    Error error = os_error("lock", lock_path);
    CloseHandle(file);
    return error;
  }
  return std::unique_ptr<FileLock>(std::make_unique<LockedFile>(file));
}

Status replace_file(const std::string& path, std::string_view contents) {
  // The process and the moment make the name; CREATE_NEW refuses one that is taken.
  const std::string temporary = path + ".new-" + std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(GetTickCount64());
  const std::wstring wide = wide_text(temporary);
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os_error("write", temporary);
  DWORD wrote = 0;
  const bool written =
      WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &wrote, nullptr) &&
      wrote == contents.size();
  const bool flushed = written && FlushFileBuffers(file);
  Error error{};
  if (!flushed) error = os_error(written ? "sync" : "write", temporary);
  // The handle was opened with no sharing, so it must be closed before the file can be deleted or
  // renamed.
  CloseHandle(file);
  if (!flushed) {
    DeleteFileW(wide.c_str());
    return error;
  }
  if (!MoveFileExW(wide.c_str(), wide_text(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Error{"cannot rename " + temporary + " to " + path + ": " + last_error_text()};
    DeleteFileW(wide.c_str());
    return error;
  }
  return ok_status();
}

}  // namespace plectrel
