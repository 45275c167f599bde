#include "platform/windows/serial_port.hpp"

#include <windows.h>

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

}  // namespace

struct WindowsSerialPort::FoundState {
  DCB settings{};
  COMMTIMEOUTS timeouts{};
};

WindowsSerialPort::WindowsSerialPort() : handle_(INVALID_HANDLE_VALUE) {}

WindowsSerialPort::~WindowsSerialPort() {
  close();
}

Status WindowsSerialPort::open(const std::string& path) {
  close();
  // Read-only and unshared: a port that another program holds fails here and is skipped.
  handle_ = CreateFileA(port_device_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return system_error();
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

Result<std::size_t> WindowsSerialPort::read_probe(std::span<std::uint8_t> buffer) {
  DWORD delivered = 0;
  if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &delivered, nullptr)) {
    return system_error();
  }
  return static_cast<std::size_t>(delivered);
}

Status WindowsSerialPort::set_blocking_reads() {
  // All read time-outs 0: a read returns once the bytes asked for have arrived.
  return apply_read_timeouts(0, 0, 0);
}

ReadOutcome WindowsSerialPort::read_byte(std::uint8_t& byte) {
  DWORD delivered = 0;
  if (!ReadFile(handle_, &byte, 1, &delivered, nullptr)) return ReadOutcome::Lost;
  return delivered == 1 ? ReadOutcome::Byte : ReadOutcome::NoData;
}

void WindowsSerialPort::close() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  restore_port_state();
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace plectrel
