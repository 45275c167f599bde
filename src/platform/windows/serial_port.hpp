#pragma once
// A serial port through the Win32 communications services: CreateFileA on "COMn" for overlapped
// I/O, the settings from a DCB built of the text "baud=2400 parity=N data=8 stop=1", and ReadFile
// with the read time-outs of the probe (20 ms per byte) or none at all (a read ends once the
// bytes asked for are in; the silence time-out is the limit of the wait for them).
//
// Every read is overlapped and waited for with WaitForMultipleObjects on the read's own event and
// the process's stop event together, so a stop request (Ctrl+C, the console closed, log-off)
// ends a read at once whatever the device does: streaming, silent or gone. A read never outlives
// the call that started it: one that a stop ends is cancelled (CancelIoEx) and its end waited
// for (GetOverlappedResult), and the bytes it had received by then are kept.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/serial_port.hpp"

namespace plectrel {

class WindowsSerialPort final : public SerialPort {
 public:
  // `stop_event` (a HANDLE of a manual-reset event; may be null: then only the port is waited
  // for) ends every wait once it is set.
  explicit WindowsSerialPort(void* stop_event = nullptr);
  ~WindowsSerialPort() override;
  WindowsSerialPort(const WindowsSerialPort&) = delete;
  WindowsSerialPort& operator=(const WindowsSerialPort&) = delete;

  Status open(const std::string& path) override;
  Result<std::size_t> read_probe(std::span<std::uint8_t> buffer) override;
  Status set_blocking_reads() override;
  void expect_bytes(std::size_t count) override;
  void set_silence_timeout(std::chrono::milliseconds timeout) override {
    silence_timeout_ = timeout;
  }
  ReadOutcome read_byte(std::uint8_t& byte) override;
  void close() override;

 private:
  enum class ReadEnd {
    Completed,  // the read ended by itself: all bytes asked for, or the port's time-out
    Failed,     // the read failed; `error` says why
    Stopped,    // a stop was requested: the read was cancelled
    TimedOut,   // the wait's limit passed first: the read was cancelled
  };
  struct Transfer {
    ReadEnd end = ReadEnd::Completed;
    std::size_t bytes = 0;    // delivered into the buffer, whatever the end
    std::uint32_t error = 0;  // the GetLastError() value of a failed read
  };
  // One overlapped ReadFile into `buffer`, waited for together with the stop event, for at most
  // `limit` milliseconds (INFINITE: no limit).
  Transfer read_overlapped(std::span<std::uint8_t> buffer, std::uint32_t limit);
  // How long the next read may wait for its bytes before the device counts as silent.
  std::uint32_t silence_limit() const;
  ReadOutcome fall_silent();
  // Cancels the read in flight and waits for its end: the bytes it delivered before that.
  std::size_t cancel_read();

  Status save_port_state();
  void restore_port_state();
  Status apply_line_settings();
  Status apply_read_timeouts(std::uint32_t interval, std::uint32_t multiplier,
                             std::uint32_t constant);

  std::chrono::milliseconds silence_timeout_{0};  // zero: reads wait for ever
  void* handle_;                                  // a HANDLE; INVALID_HANDLE_VALUE while closed
  void* stop_event_;                              // a HANDLE, or null
  struct FoundState;  // the DCB and time-outs the port had when it was opened
  std::unique_ptr<FoundState> found_;
  struct Overlapped;  // the OVERLAPPED of the reads, with its event
  std::unique_ptr<Overlapped> overlapped_;
  // Bytes of the last read not handed out yet. A read asks for the rest of the packet at most,
  // so the driver wakes once per packet, not once per byte.
  std::array<std::uint8_t, 8> arrived_{};
  std::size_t arrived_count_ = 0;
  std::size_t arrived_next_ = 0;
  std::size_t wanted_ = 1;      // bytes the next read asks for (expect_bytes)
  bool waiting_reads_ = false;  // set_blocking_reads has succeeded since the port was opened
  bool silent_ = false;         // a Silent was reported and no byte has come since
};

}  // namespace plectrel
