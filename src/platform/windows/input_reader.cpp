#include "platform/windows/input_reader.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/windows/error_text.hpp"

namespace plectrel {

struct InputReader::Shared {
  HANDLE input = nullptr;
  HANDLE asked = nullptr;  // auto-reset: a read is asked for (or, with `quit`, the end)
  HANDLE done = nullptr;   // auto-reset: the read asked for has ended
  bool quit = false;       // written before `asked` is set, read once it was
  Read result;             // written before `done` is set, read once it was
  std::array<std::uint8_t, 4096> buffer{};

  Shared() = default;
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  ~Shared() {
    if (asked != nullptr) CloseHandle(asked);
    if (done != nullptr) CloseHandle(done);
  }
};

namespace {

// How often, and how long each time, the end tries to cancel a read still under way. A cancel
// that comes before the thread has entered its ReadFile finds nothing to cancel, so it is tried
// again.
constexpr int kCancelAttempts = 10;
constexpr DWORD kCancelWaitMilliseconds = 20;

using SharedReference = std::shared_ptr<InputReader::Shared>;

// The thread holds a reference of its own to the state it shares, so that a thread left in a
// read at the end still has it.
DWORD WINAPI read_when_asked(void* parameter) {
  const std::unique_ptr<SharedReference> reference(static_cast<SharedReference*>(parameter));
  InputReader::Shared& shared = **reference;
  for (;;) {
    WaitForSingleObject(shared.asked, INFINITE);
    if (shared.quit) return 0;
    DWORD got = 0;
    const BOOL read = ReadFile(shared.input, shared.buffer.data(),
                               static_cast<DWORD>(shared.buffer.size()), &got, nullptr);
    shared.result.succeeded = read != 0;
    shared.result.got = got;
    shared.result.error = read != 0 ? ERROR_SUCCESS : GetLastError();
    SetEvent(shared.done);
  }
}

}  // namespace

Result<std::unique_ptr<InputReader>> InputReader::start(void* input, void* stop_event) {
  auto shared = std::make_shared<Shared>();
  shared->input = input;
  shared->asked = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  shared->done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (shared->asked == nullptr || shared->done == nullptr) {
    return Error{"cannot create the events of the input reader: " + last_error_text()};
  }
  auto thread_reference = std::make_unique<SharedReference>(shared);
  HANDLE thread = CreateThread(nullptr, 0, read_when_asked, thread_reference.get(), 0, nullptr);
  if (thread == nullptr) {
    return Error{"cannot start the input reader: " + last_error_text()};
  }
  thread_reference.release();  // the thread's own now
  return std::unique_ptr<InputReader>(new InputReader(std::move(shared), thread, stop_event));
}

InputReader::~InputReader() {
  if (reading_) {
    bool ended = false;
    for (int attempt = 0; attempt < kCancelAttempts && !ended; ++attempt) {
      CancelSynchronousIo(thread_);
      ended = WaitForSingleObject(shared_->done, kCancelWaitMilliseconds) == WAIT_OBJECT_0;
    }
    if (!ended) {
      CloseHandle(thread_);  // the thread goes on, in its read, until the process ends
      return;
    }
  }
  shared_->quit = true;
  SetEvent(shared_->asked);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

std::optional<InputReader::Read> InputReader::read(std::span<std::uint8_t> into) {
  if (!reading_) {
    SetEvent(shared_->asked);
    reading_ = true;
  }
  const HANDLE waited[] = {shared_->done, stop_event_};
  const DWORD woken =
      WaitForMultipleObjects(stop_event_ != nullptr ? 2 : 1, waited, FALSE, INFINITE);
  if (woken == WAIT_OBJECT_0 + 1) return std::nullopt;
  if (woken != WAIT_OBJECT_0) return Read{false, 0, static_cast<std::uint32_t>(GetLastError())};
  reading_ = false;
  Read result = shared_->result;
  result.got = std::min(result.got, into.size());
  std::memcpy(into.data(), shared_->buffer.data(), result.got);
  return result;
}

}  // namespace plectrel
