#pragma once
// A serial port through the Win32 communications services: CreateFileA on "COMn", the settings
// from a DCB built of the text "baud=2400 parity=N data=8 stop=1", and ReadFile with the read
// time-outs of the probe (20 ms per byte) or none at all (reads wait for their byte).
#include <chrono>
#include <memory>

#include "platform/serial_port.hpp"

namespace plectrel {

class WindowsSerialPort final : public SerialPort {
 public:
  WindowsSerialPort();
  ~WindowsSerialPort() override;
  WindowsSerialPort(const WindowsSerialPort&) = delete;
  WindowsSerialPort& operator=(const WindowsSerialPort&) = delete;

  Status open(const std::string& path) override;
  Result<std::size_t> read_probe(std::span<std::uint8_t> buffer) override;
  Status set_blocking_reads() override;
  void set_silence_timeout(std::chrono::milliseconds timeout) override {
    silence_timeout_ = timeout;
  }
  ReadOutcome read_byte(std::uint8_t& byte) override;
  void close() override;

 private:
  Status save_port_state();
  void restore_port_state();
  Status apply_line_settings();
  Status apply_read_timeouts(std::uint32_t interval, std::uint32_t multiplier,
                             std::uint32_t constant);

  std::chrono::milliseconds silence_timeout_{0};  // zero: reads wait for ever
  void* handle_;                                  // a HANDLE; INVALID_HANDLE_VALUE while closed
  struct FoundState;  // the DCB and time-outs the port had when it was opened
  std::unique_ptr<FoundState> found_;
};

}  // namespace plectrel
