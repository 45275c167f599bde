#include "platform/windows/serial_port.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/windows/error_text.hpp"
#include "platform/windows/port_path.hpp"

namespace plectrel {
namespace {

// The device's line: 2400 baud, no parity, 8 data bits, 1 stop bit.
constexpr const char* kLineSettings = "baud=2400 parity=N data=8 stop=1";

// Probe reads wait at most this long per byte asked for: the total time-out multiplier.
constexpr DWORD kProbeMillisecondsPerByte = static_cast<DWORD>(kProbeTimePerByte.count());

Error failure(const char* what) {
  return Error{std::string(what) + ": " + last_error_text()};
}

// The device search says itself which step failed for an open or a read.
Error system_error() {
  return Error{last_error_text()};
}

// A read that the port's time-out ended is a read like any other, with the bytes that came in
// time. Windows completes it successfully; Wine reports the time-out's status as ERROR_TIMEOUT.
bool ended_by_timeout() {
  return GetLastError() == ERROR_TIMEOUT;
}

}  // namespace

struct WindowsSerialPort::FoundState {
  DCB settings{};
  COMMTIMEOUTS timeouts{};
};

struct WindowsSerialPort::Overlapped {
  OVERLAPPED request{};
  Overlapped() { request.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Overlapped() {
    if (request.hEvent != nullptr) CloseHandle(request.hEvent);
  }
  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;
};

WindowsSerialPort::WindowsSerialPort(void* stop_event)
    : handle_(INVALID_HANDLE_VALUE), stop_event_(stop_event) {}

WindowsSerialPort::~WindowsSerialPort() {
  close();
}

Status WindowsSerialPort::open(const std::string& path) {
  close();
  // Read-only and unshared: a port that another program holds fails here and is skipped.
  handle_ = CreateFileA(port_device_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OVERLAPPED, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return system_error();
  arrived_count_ = arrived_next_ = 0;
  wanted_ = 1;
  waiting_reads_ = silent_ = false;
  overlapped_ = std::make_unique<Overlapped>();
  if (overlapped_->request.hEvent == nullptr) {
    const Error failed = failure("cannot create the read event");
    close();
    return failed;
  }
  Status set_up = save_port_state();
  if (set_up) set_up = apply_line_settings();
  if (set_up) set_up = apply_read_timeouts(0, kProbeMillisecondsPerByte, 0);
  if (!set_up) close();
  return set_up;
}

Status WindowsSerialPort::save_port_state() {
  found_ = std::make_unique<FoundState>();
  found_->settings.DCBlength = sizeof found_->settings;
  if (!GetCommState(handle_, &found_->settings)) {
    found_.reset();
    return failure("cannot read the port settings");
  }
  if (!GetCommTimeouts(handle_, &found_->timeouts)) {
    found_.reset();
    return failure("cannot read the port time-outs");
  }
  return ok_status();
}

// The port is left as it was found: it may be a modem or another device that only happened to
// be tried, whose programs expect their own settings. The DCB holds the DTR and RTS controls.
// A port that is gone refuses the old settings; what matters then is that it is let go.
void WindowsSerialPort::restore_port_state() {
  if (!found_) return;
  if (SetCommState(handle_, &found_->settings)) SetCommTimeouts(handle_, &found_->timeouts);
  found_.reset();
}

Status WindowsSerialPort::apply_line_settings() {
  DCB settings{};
  settings.DCBlength = sizeof settings;
  if (!GetCommState(handle_, &settings)) return failure("cannot read the port settings");
  if (!BuildCommDCBA(kLineSettings, &settings)) return failure("cannot build the port settings");
  settings.fDtrControl = DTR_CONTROL_DISABLE;
  settings.fRtsControl = RTS_CONTROL_DISABLE;
  // A line error (a byte cut in half when the port opens on a device that is already sending)
  // must not make every later read fail until the error is cleared.
  settings.fAbortOnError = FALSE;
  if (!SetCommState(handle_, &settings)) return failure("cannot apply the port settings");
  return ok_status();
}

// Sets the three read time-outs; the write time-outs keep the values the port had.
Status WindowsSerialPort::apply_read_timeouts(std::uint32_t interval, std::uint32_t multiplier,
                                              std::uint32_t constant) {
  COMMTIMEOUTS timeouts{};
  if (!GetCommTimeouts(handle_, &timeouts)) return failure("cannot read the port time-outs");
  timeouts.ReadIntervalTimeout = interval;
  timeouts.ReadTotalTimeoutMultiplier = multiplier;
  timeouts.ReadTotalTimeoutConstant = constant;
  if (!SetCommTimeouts(handle_, &timeouts)) return failure("cannot set the port time-outs");
  return ok_status();
}

// The read waits on its own event and the stop event: whichever comes first ends the wait. A
// read that the system completes at once (the bytes were already in) sets its event too, so
// both ends are taken the same way, from GetOverlappedResult.
WindowsSerialPort::Transfer WindowsSerialPort::read_overlapped(std::span<std::uint8_t> buffer,
                                                               std::uint32_t limit) {
  OVERLAPPED& request = overlapped_->request;
  ResetEvent(request.hEvent);
  request.Offset = request.OffsetHigh = 0;
  Transfer transfer;
  if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &request) &&
      GetLastError() != ERROR_IO_PENDING) {
    transfer.end = ReadEnd::Failed;
    transfer.error = GetLastError();
    return transfer;
  }
  const HANDLE waited[] = {request.hEvent, stop_event_};
  const DWORD count = stop_event_ != nullptr ? 2 : 1;
  const DWORD woken = WaitForMultipleObjects(count, waited, FALSE, limit);
  if (woken != WAIT_OBJECT_0) {
    transfer.end = woken == WAIT_OBJECT_0 + 1 ? ReadEnd::Stopped
                   : woken == WAIT_TIMEOUT    ? ReadEnd::TimedOut
                                              : ReadEnd::Failed;
    transfer.error = GetLastError();
    transfer.bytes = cancel_read();
    return transfer;
  }
  DWORD delivered = 0;
  if (!GetOverlappedResult(handle_, &request, &delivered, FALSE) && !ended_by_timeout()) {
    transfer.end = ReadEnd::Failed;
    transfer.error = GetLastError();
  }
  transfer.bytes = delivered;
  return transfer;
}

// CancelIoEx fails with ERROR_NOT_FOUND when the read has ended meanwhile; either way the read's
// end is waited for, so that the system writes nothing into the buffer or the OVERLAPPED later.
// A read cut short keeps what it had received (it then reports ERROR_OPERATION_ABORTED).
std::size_t WindowsSerialPort::cancel_read() {
  OVERLAPPED& request = overlapped_->request;
  CancelIoEx(handle_, &request);
  DWORD delivered = 0;
  GetOverlappedResult(handle_, &request, &delivered, TRUE);
  return delivered;
}

Result<std::size_t> WindowsSerialPort::read_probe(std::span<std::uint8_t> buffer) {
  // The port's own time-outs end the read.
  const Transfer transfer = read_overlapped(buffer, INFINITE);
  if (transfer.end == ReadEnd::Failed) return Error{win32_error_text(transfer.error)};
  return transfer.bytes;
}

Status WindowsSerialPort::set_blocking_reads() {
  // All read time-outs 0: a read returns once the bytes asked for have arrived.
  const Status applied = apply_read_timeouts(0, 0, 0);
  waiting_reads_ = applied.ok();
  return applied;
}

void WindowsSerialPort::expect_bytes(std::size_t count) {
  wanted_ = std::clamp<std::size_t>(count, 1, arrived_.size());
}

std::uint32_t WindowsSerialPort::silence_limit() const {
  if (!waiting_reads_ || silent_ || silence_timeout_.count() <= 0) return INFINITE;
  return static_cast<std::uint32_t>(
      std::min<std::chrono::milliseconds::rep>(silence_timeout_.count(), INFINITE - 1));
}

// The wait is measured from the end of the last packet taken (a read asks for the rest of the
// packet), so the device has sent nothing for the time-out, give or take a packet's part. A part
// it sent before it fell silent is stale: thrown away with what the port holds (PurgeComm), so
// that the stream after the silence is framed from its own first byte. A port whose device has
// vanished (a USB adapter pulled out whose driver leaves reads waiting) fails ClearCommError:
// that is a loss, not a silence.
ReadOutcome WindowsSerialPort::fall_silent() {
  arrived_count_ = arrived_next_ = 0;
  DWORD errors = 0;
  if (!ClearCommError(handle_, &errors, nullptr)) return ReadOutcome::Lost;
  // A port that refuses the purge keeps those bytes; the framing rule then drops them.
  PurgeComm(handle_, PURGE_RXCLEAR);
  silent_ = true;
  return ReadOutcome::Silent;
}

ReadOutcome WindowsSerialPort::read_byte(std::uint8_t& byte) {
  if (arrived_next_ == arrived_count_) {
    const Transfer transfer = read_overlapped(std::span(arrived_.data(), wanted_), silence_limit());
    if (transfer.end == ReadEnd::TimedOut) return fall_silent();
    arrived_count_ = transfer.bytes;
    arrived_next_ = 0;
    // Bytes that came with a stop or a failure are the device's all the same: handed out first.
    if (arrived_count_ == 0) {
      // A read without time-outs ends only once its bytes are in: one that ends without any
      // (as reads do on a port whose device went away) says the device is gone, as a failed
      // read does.
      return transfer.end == ReadEnd::Stopped ? ReadOutcome::NoData : ReadOutcome::Lost;
    }
    silent_ = false;
  }
  byte = arrived_[arrived_next_++];
  return ReadOutcome::Byte;
}

void WindowsSerialPort::close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  restore_port_state();
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  overlapped_.reset();
  arrived_count_ = arrived_next_ = 0;
  waiting_reads_ = false;
  silent_ = false;
}

}  // namespace plectrel
