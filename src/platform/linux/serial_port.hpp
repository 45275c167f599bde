#pragma once
// The serial port through termios: read-only, exclusive, raw 2400 8N1 without flow control,
// DTR and RTS off. Every wait watches the port together with the process's signal descriptor,
// so no read blocks past a stop request and no wait spins.
#include <array>
#include <chrono>
#include <optional>

#include <termios.h>

#include "platform/linux/arrived_bytes.hpp"
#include "platform/linux/port_watch.hpp"
#include "platform/linux/terminal_wake.hpp"
#include "platform/process_events.hpp"
#include "platform/serial_port.hpp"

namespace plectrel {

class LinuxSerialPort final : public SerialPort {
 public:
  // `events` (may be null: then only the port is waited for) ends the waits on a stop request.
  explicit LinuxSerialPort(ProcessEvents* events = nullptr) : events_(events) {}
  ~LinuxSerialPort() override { close(); }
  LinuxSerialPort(const LinuxSerialPort&) = delete;
  LinuxSerialPort& operator=(const LinuxSerialPort&) = delete;

  Status open(const std::string& path) override;
  Result<std::size_t> read_probe(std::span<std::uint8_t> buffer) override;
  Status set_blocking_reads() override;
  void set_silence_timeout(std::chrono::milliseconds timeout) override {
    silence_timeout_ = timeout;
  }
  void expect_bytes(std::size_t count) override;
  ReadOutcome read_byte(std::uint8_t& byte) override;
  void close() override;

 private:
  enum class Wake {
    Readable,  // data, or an error the next read reports
    Gone,      // hung up with nothing left to read
    TimedOut,
    Stopped,
  };
  using Clock = std::chrono::steady_clock;
  // Waits for the port to become readable, for ever when there is no deadline.
  Wake wait_for_data(std::optional<Clock::time_point> deadline);
  // Waits as wait_for_data does, for at most `timeout` from now. The clock is read only when a
  // wait is cut short (a signal, a stop or reload request), never on a packet's way: the rest
  // is then waited out from there in full, so the time-out may end up to one more time-out late.
  Wake wait_for_data_within(std::chrono::milliseconds timeout);
  // Whether the read about to wait may end as silent.
  bool silence_watched() const;
  ReadOutcome fall_silent();
  // While the silence is watched the read itself is the wait: the terminal hands over what has
  // arrived as soon as a byte is there, or nothing after a tenth-second time-out of its own
  // (VMIN 0, VTIME). One system call on a byte's way, none to change VMIN, no clock read.
  bool start_timed_reads();
  ReadOutcome read_timed(std::uint8_t& byte);
  // The stop and reload signals taken before the bytes of a packet that begins are handed out:
  // now if they have arrived, else once the read that brings them returns.
  void look_at_requests_for_next_bytes();
  // After a timed read that brought nothing: the stop signals looked at, and whether the line
  // hung up (a hung-up terminal's read brings nothing at once, as a time-out does).
  ReadOutcome after_empty_read();
  // The settings and modem lines the port had when it was opened, and putting them back.
  Status save_port_state();
  void restore_port_state();

  int descriptor_ = -1;
  std::optional<termios> found_settings_;
  std::optional<int> found_modem_lines_;  // none on a terminal without modem lines (a pty)
  // VMIN of the port once reads wait for data: the wait reports the port readable only when this
  // many bytes are in, so a packet wakes the driver once, not once per byte.
  std::size_t wake_after_ = 1;
  bool waiting_reads_ = false;
  std::chrono::milliseconds silence_timeout_{0};
  bool silent_ = false;               // a Silent was reported and no byte has come since
  bool timed_reads_ = false;          // VMIN 0 and VTIME set, the descriptor blocking
  bool timed_reads_refused_ = false;  // the port would not take them: waits as before
  int timed_reads_for_silence_ = 0;   // empty timed reads in a row that make a silence
  int empty_timed_reads_ = 0;         // in a row, since the last byte
  bool look_after_read_ = false;      // the next timed read that brings bytes takes the signals
  std::size_t expected_ = 0;          // the count of the last expect_bytes
  TerminalWake wake_;                 // the settings of set_blocking_reads, for the changes of VMIN
  bool exclusive_ = false;            // this descriptor set the terminal's exclusive mode
  PortWatch watch_;                   // the port and the stop signals, waited for together
  // Bytes that had already arrived when the last byte was read: handed out one by one without
  // another system call. Nothing waits here that the port had not delivered.
  ArrivedBytes<64> arrived_;
  ProcessEvents* events_;
};

}  // namespace plectrel
