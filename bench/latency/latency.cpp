// How long a typed chord takes through the serial link, and what the link costs while nothing
// happens.
//
// Latency: chords are fed to a pseudo-terminal that the real plectrel executable reads
// (--port, --output trace), and the time is taken from writing the last byte of the releasing
// packet to the trace line of that chord ("chord 0x0004") on the driver's standard output. A
// minimal reader of another pseudo-terminal of the same kind (one byte per read, the same line
// written per released chord) is measured in the same run, chord for chord in turns, as the
// floor that the system sets; so are the same reader waiting in poll() first, as the driver once
// did, and one reading with VMIN 0 and a VTIME, as the driver does now.
// Only the answer to the chord just sent can stop the clock: what a program prints while
// starting is read and dropped before the first chord, any other line ends the run as a
// measurement fault, and each chord starts only when nothing is left to read.
//
// Idle cost: the driver's CPU time over a stretch with the device connected but still (idle
// packets at 2400 baud, next to the minimal reader fed the same; then no bytes at all), and over
// one with the device gone (the driver waiting for it).
//
// With --burst yes the press packet and the first byte of the release are written at once.
//
// With --vs PATH a second driver (an older build, say) is measured in the same turns, so that
// two builds are compared under the same load.
//
// With --cpus T,R the tool runs on processor T and every program it measures on processor R:
// the readers then take their turns on the same processor, none sharing one with the tool, and
// the figures do not depend on where the scheduler happened to put each of them.
//
// Should a program not answer in time (--timeout, 10 s), the tool says which and what it was
// waiting for, and ends every program it started before it exits with status 1.
//
//   plectrel_latency [--chords N] [--idle-seconds S] [--plectrel PATH] [--only latency|idle]
//                    [--cpus T,R] [--timeout S] [--vs PATH] [--burst yes|no] [--help]
//
// A typo in the options ends the tool at once (status 2), naming the option.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recognizer/packet.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Ends the run: main reports it and ends every program the tool started.
struct Fault {
  std::string what;
};

[[noreturn]] void die(const std::string& what) {
  throw Fault{what + ": " + std::strerror(errno)};
}

// The programs the tool started and has not ended yet, each with its name.
struct Started {
  struct Program {
    pid_t pid;
    std::string name;
  };
  std::vector<Program> programs;

  void add(pid_t pid, const std::string& name) { programs.push_back({pid, name}); }
  void forget(pid_t pid) {
    std::erase_if(programs, [pid](const Program& p) { return p.pid == pid; });
  }

  // SIGTERM to each, SIGKILL to any still there after a second; says what it ended.
  void end_all() {
    for (const Program& program : programs) ::kill(program.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (const Program& program : programs) {
      int status = 0;
      pid_t done = 0;
      while ((done = ::waitpid(program.pid, &status, WNOHANG)) == 0 &&
             std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const bool killed = done == 0;
      if (killed) {
        ::kill(program.pid, SIGKILL);
        ::waitpid(program.pid, &status, 0);
      }
      std::fprintf(stderr, "plectrel_latency: ended the %s (pid %d)%s\n", program.name.c_str(),
                   program.pid, killed ? " with SIGKILL: it ignored SIGTERM" : "");
    }
    programs.clear();
  }
};

struct Options {
  int chords = 3000;
  int idle_seconds = 10;
  std::string plectrel = PLECTREL_EXECUTABLE;
  std::string versus;  // a second driver measured in the same turns, if any
  std::string only;    // "latency" or "idle": just that part
  int tool_cpu = -1;   // -1: free to run on any processor
  int measured_cpu = -1;
  int timeout_seconds = 10;  // for each answer, and for each read of the bytes sent
  bool burst = false;        // a chord's first six bytes written at once
};

constexpr const char* kUsage =
    "usage: plectrel_latency [--chords N] [--idle-seconds N] [--plectrel PATH] [--vs PATH]\n"
    "                        [--only latency|idle] [--burst yes|no] [--timeout SECONDS]\n"
    "                        [--cpus TOOL,MEASURED]\n";

// A whole number of at least `least`, or nothing: "30s" and "" are typos, not 30 and 0.
std::optional<int> whole_number(const std::string& text, int least) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < least || value > 1000000000) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// The options, or a message saying which one is wrong (an unknown option ends the run before
// anything is measured, rather than being measured without).
std::variant<Options, std::string> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--help") return std::string();
    const bool has_value = i + 1 < argc;
    const std::string value = has_value ? argv[i + 1] : "";
    const auto number = [&](int least, int& into) {
      const auto parsed = whole_number(value, least);
      if (parsed) into = *parsed;
      return parsed.has_value();
    };
    bool good = true;
    if (name == "--chords") {
      good = number(1, options.chords);
    } else if (name == "--idle-seconds") {
      good = number(1, options.idle_seconds);
    } else if (name == "--timeout") {
      good = number(1, options.timeout_seconds);
    } else if (name == "--plectrel") {
      options.plectrel = value;
    } else if (name == "--vs") {
      options.versus = value;
    } else if (name == "--burst") {
      good = value == "yes" || value == "no";
      options.burst = value == "yes";
    } else if (name == "--only") {
      good = value == "latency" || value == "idle";
      options.only = value;
    } else if (name == "--cpus") {
      char rest = 0;
      good = std::sscanf(value.c_str(), "%d,%d%c", &options.tool_cpu, &options.measured_cpu,
                         &rest) == 2 &&
             options.tool_cpu >= 0 && options.measured_cpu >= 0;
    } else {
      return "unknown option " + name;
    }
    if (!has_value) return name + " wants a value";
    if (!good) return "bad value for " + name + ": \"" + value + "\"";
  }
  return options;
}

void run_on(int cpu) {
  if (cpu < 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (::sched_setaffinity(0, sizeof set, &set) != 0) die("sched_setaffinity");
}

// The programs started inside `start` run on the processor for the measured ones (they inherit
// the tool's), the tool on its own from then on.
template <typename Start>
auto started_on_measured_cpu(const Options& options, Start start) {
  run_on(options.measured_cpu);
  auto started = start();
  run_on(options.tool_cpu);
  return started;
}

// The device's side of a serial port. The slave descriptor stays open here only to see how much
// of what was written the reader has not taken yet.
struct Line {
  int master = -1;
  int slave = -1;
  std::string path;

  void send(const std::string& bytes) const {
    if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      die("write to the pseudo-terminal");
    }
  }

  // Until `reader` has taken every byte written but at most `may_remain`: the start of a
  // packet, which a reader waiting for whole packets leaves until the rest is in.
  void wait_until_taken(int may_remain, const std::string& reader, int timeout_seconds) const {
    const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
    for (int unread = may_remain + 1; unread > may_remain;) {
      if (::ioctl(slave, TIOCINQ, &unread) != 0) die("TIOCINQ");
      if (unread <= may_remain) break;
      if (Clock::now() > deadline) {
        throw Fault{"the " + reader + " did not read the chord's bytes within " +
                    std::to_string(timeout_seconds) + " s (" + std::to_string(unread) +
                    " unread on " + path + ", at most " + std::to_string(may_remain) +
                    " may wait)"};
      }
      std::this_thread::sleep_for(100us);
    }
  }

  void unplug() {
    ::close(master);
    ::close(slave);
    master = slave = -1;
  }
};

Line open_line() {
  termios raw{};
  ::cfmakeraw(&raw);
  char name[128] = {};
  Line line;
  if (::openpty(&line.master, &line.slave, name, &raw, nullptr) != 0) die("openpty");
  ::fcntl(line.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(line.slave, F_SETFD, FD_CLOEXEC);
  line.path = name;
  return line;
}

std::string packets(std::initializer_list<plectrel::ChordCode> codes) {
  std::string bytes;
  for (auto code : codes) {
    const auto packet = plectrel::encode_packet(code, plectrel::MouseMode::Off, 0, 0);
    bytes.append(packet.begin(), packet.end());
  }
  return bytes;
}

std::string chord_line(plectrel::ChordCode code) {
  char text[32];
  std::snprintf(text, sizeof text, "chord 0x%04x", static_cast<unsigned>(code));
  return text;
}

// A process reading the line and answering on a pipe, one text line per event.
struct Reader {
  pid_t pid = -1;
  int output = -1;
  std::string name;          // "driver", "minimal reader": who did not answer, in a fault
  int timeout_seconds = 10;  // for each line
  std::string unread;        // received, not yet taken as a line

  // The next complete line, and when the chunk that completed it arrived.
  // `awaited` says what it is, for a fault.
  std::pair<std::string, Clock::time_point> next_line(const std::string& awaited) {
    for (;;) {
      const auto end = unread.find('\n');
      if (end != std::string::npos) {
        std::string line = unread.substr(0, end);
        unread.erase(0, end + 1);
        return {line, last_arrival};
      }
      pollfd ready{output, POLLIN, 0};
      const int answered = ::poll(&ready, 1, timeout_seconds * 1000);
      if (answered < 0) die("poll on the " + name + "'s output");
      if (answered == 0) {
        throw Fault{"the " + name + " (pid " + std::to_string(pid) + ") did not answer within " +
                    std::to_string(timeout_seconds) + " s: waiting for " + awaited + unread_text()};
      }
      char chunk[512];
      const ssize_t got = ::read(output, chunk, sizeof chunk);
      if (got < 0) die("read from the " + name + "'s output");
      if (got == 0) {
        throw Fault{"the " + name + " (pid " + std::to_string(pid) +
                    ") closed its output: waiting for " + awaited + unread_text()};
      }
      last_arrival = Clock::now();
      unread.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Waits for the answer to the chord `code`, then for the `trailing` lines that belong to it
  // (the key's press and release); the time its first line arrived. Any other line is a fault
  // of the measurement, not a late answer, and ends it.
  Clock::time_point await_chord(plectrel::ChordCode code, int trailing) {
    const std::string wanted = chord_line(code);
    auto [line, arrived] = next_line("\"" + wanted + "\"");
    if (line != wanted) fail("\"" + line + "\" where \"" + wanted + "\" was due");
    for (int i = 0; i < trailing; ++i) next_line(following(wanted, i));
    return arrived;
  }

  // Reads and drops everything up to and including the answer to the chord `code`, and the
  // lines that belong to it: what the program printed while starting.
  void skip_until_chord(plectrel::ChordCode code, int trailing) {
    const std::string wanted = chord_line(code);
    while (next_line("\"" + wanted + "\", the answer to the first chord").first != wanted) {
    }
    for (int i = 0; i < trailing; ++i) next_line(following(wanted, i));
  }

  // Nothing may wait to be read when a chord is timed: it would be taken for the answer.
  void check_nothing_waiting() {
    pollfd ready{output, POLLIN, 0};
    if (!unread.empty() || ::poll(&ready, 1, 0) != 0) {
      fail("output waiting before the chord was sent");
    }
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw Fault{"measurement fault: " + what + " from the " + name};
  }

  static std::string following(const std::string& wanted, int i) {
    return "line " + std::to_string(i + 2) + " of the answer to \"" + wanted + "\"";
  }

  // What arrived without a line's end, if anything.
  std::string unread_text() const {
    return unread.empty() ? std::string(" (nothing arrived)")
                          : " (\"" + unread.substr(0, 80) + "\" arrived without a line's end)";
  }

  long long cpu_ns() const {
    clockid_t clock;
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
      die("CPU clock");
    }
    return used.tv_sec * 1'000'000'000LL + used.tv_nsec;
  }

  void end(Started& started) {
    started.forget(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + 5s;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        std::fprintf(stderr, "plectrel_latency: process %d ignored SIGTERM\n", pid);
        ::kill(pid, SIGKILL);
      }
      std::this_thread::sleep_for(10ms);
    }
    ::close(output);
  }

  Clock::time_point last_arrival{};  // of the chunk last read
};

Reader start_driver(const Options& options, Started& started, const std::string& keymap,
                    const std::string& port, const std::vector<std::string>& more_args = {},
                    const std::string& executable = {}) {
  const std::string& program = executable.empty() ? options.plectrel : executable;
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) die("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {program, "-f", keymap, "--port", port, "--output", "trace"};
  args.insert(args.end(), more_args.begin(), more_args.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  Reader driver;
  driver.name = executable.empty() ? "driver" : "driver compared";
  driver.timeout_seconds = options.timeout_seconds;
  if (const int error =
          posix_spawn(&driver.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
      error != 0) {
    errno = error;
    die("spawning " + program);
  }
  started.add(driver.pid, driver.name + " " + program);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  driver.output = pipe_ends[0];
  return driver;
}

enum class ReaderWait {
  InRead,       // blocked in read(), as the least any program can do
  InPoll,       // blocked in poll() on the port, then read(): what the driver once did, so that
                // SIGINT and SIGTERM could end its wait without a race
  InTimedRead,  // blocked in read() with VMIN 0 and a VTIME, taking what has arrived: the
                // driver's own reads while it watches for a silence
};

// One byte from `port` as `wait` says; false when the line is gone.
bool next_byte(int port, ReaderWait wait, unsigned char& byte) {
  static unsigned char arrived[64];
  static ssize_t count = 0;
  static ssize_t next = 0;
  if (wait == ReaderWait::InTimedRead) {
    while (next >= count) {
      count = ::read(port, arrived, sizeof arrived);  // 0 after the time-out: read again
      next = 0;
      if (count < 0) return false;
    }
    byte = arrived[next++];
    return true;
  }
  pollfd ready{port, POLLIN, 0};
  if (wait == ReaderWait::InPoll && ::poll(&ready, 1, -1) != 1) return false;
  return ::read(port, &byte, 1) == 1;
}

// Reads a byte at a time, frames packets, and writes a line when a chord is let go.
[[noreturn]] void minimal_reader(const std::string& path, ReaderWait wait) {
  const int port = ::open(path.c_str(), O_RDONLY | O_NOCTTY);
  if (port < 0) ::_exit(1);
  if (wait == ReaderWait::InTimedRead) {
    termios settings{};
    if (::tcgetattr(port, &settings) != 0) ::_exit(1);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 5;
    if (::tcsetattr(port, TCSANOW, &settings) != 0) ::_exit(1);
  }
  unsigned char packet[5];
  int position = 0;
  int previous_code = 0;
  for (;;) {
    unsigned char byte;
    if (!next_byte(port, wait, byte)) ::_exit(0);
    if (position == 0 && (byte & 0x80) != 0) continue;
    packet[position++] = byte;
    if (position < 5) continue;
    position = 0;
    const int code = (packet[0] & 0x7F) | ((packet[1] & 0x3F) << 7);
    if (code < previous_code) {
      // The driver's trace line for the chord, so that both answers are checked alike.
      char line[32];
      const int length = std::snprintf(line, sizeof line, "chord 0x%04x\n", previous_code);
      if (::write(1, line, static_cast<std::size_t>(length)) < 0) ::_exit(1);
    }
    previous_code = code;
  }
}

const char* name_of(ReaderWait wait) {
  switch (wait) {
    case ReaderWait::InRead:
      return "minimal reader";
    case ReaderWait::InPoll:
      return "polling reader";
    case ReaderWait::InTimedRead:
      break;
  }
  return "timed reader";
}

Reader start_minimal_reader(const Options& options, Started& started, const std::string& path,
                            ReaderWait wait) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) die("pipe2");
  Reader reader;
  reader.name = name_of(wait);
  reader.timeout_seconds = options.timeout_seconds;
  reader.pid = ::fork();
  if (reader.pid < 0) die("fork");
  if (reader.pid == 0) {
    ::dup2(pipe_ends[1], 1);
    minimal_reader(path, wait);
  }
  started.add(reader.pid, reader.name);
  ::close(pipe_ends[1]);
  reader.output = pipe_ends[0];
  return reader;
}

// One chord through `line` to `reader`. The bytes arrive one at a time, as a UART hands them
// over (100 us apart rather than the line's 4.2 ms, to keep the run short), and the time covers
// the last byte's way from the line to the answer. When that byte is sent, the reader has taken
// every byte before it, or, if it waits for whole packets, all but the first bytes of the
// release, which it reads together with the last. With `burst`, the press packet and the first
// byte of the release arrive together (an adapter that gathers bytes): a reader that waits for
// whole packets then has a part of the release to finish.
std::chrono::nanoseconds time_one_chord(const Line& line, Reader& reader, int trailing_lines,
                                        plectrel::ChordCode code, bool burst) {
  reader.check_nothing_waiting();
  const std::string bytes = packets({code, 0});
  for (std::size_t i = 0; i + 1 < bytes.size();) {
    const std::size_t count = burst && i == 0 ? plectrel::kPacketSize + 1 : 1;
    line.send(bytes.substr(i, count));
    i += count;
    std::this_thread::sleep_for(100us);
  }
  line.wait_until_taken(plectrel::kPacketSize - 1, reader.name, reader.timeout_seconds);
  std::this_thread::sleep_for(200us);  // back in its wait, not still handling the bytes
  line.send(bytes.substr(bytes.size() - 1));
  const auto sent = Clock::now();
  return reader.await_chord(code, trailing_lines) - sent;
}

struct Spread {
  double median_us;
  double p99_us;
};

Spread spread_of(std::vector<std::chrono::nanoseconds> times) {
  std::sort(times.begin(), times.end());
  const auto at = [&](double fraction) {
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(times.size() - 1));
    return std::chrono::duration<double, std::micro>(times[index]).count();
  };
  return {at(0.5), at(0.99)};
}

std::string write_keymap() {
  const auto path = std::filesystem::temp_directory_path() /
                    ("plectrel-latency-" + std::to_string(::getpid()) + ".ini");
  std::ofstream(path) << "0 0L00 = \"a\"\n0 0M00 = \"b\"\n";
  return path.string();
}

// The trace of one chord: the chord line, then the key's press and release.
constexpr int kTraceLinesAfterChord = 2;

// Sends one chord and drops whatever `reader` wrote up to its answer: what the program printed
// while starting is not taken for an answer, and from here on it is known to be linked and
// reading.
void warm_up(const Line& line, Reader& reader, int trailing_lines) {
  constexpr plectrel::ChordCode kWarmUpChord = 0x04;
  line.send(packets({kWarmUpChord, 0}));
  reader.skip_until_chord(kWarmUpChord, trailing_lines);
}

// One reader of its own line, and the times it took.
struct Contestant {
  const char* name;
  Line line;
  Reader reader;
  int trailing_lines;  // after the chord's own line
  std::vector<std::chrono::nanoseconds> times;
};

void measure_latency(const Options& options, Started& started, const std::string& keymap) {
  std::vector<Contestant> contestants;
  {
    Line line = open_line();
    line.send(packets({0, 0, 0, 0}));  // the probe
    Reader driver = started_on_measured_cpu(
        options, [&] { return start_driver(options, started, keymap, line.path); });
    contestants.push_back({"driver", line, driver, kTraceLinesAfterChord, {}});
  }
  if (!options.versus.empty()) {
    Line line = open_line();
    line.send(packets({0, 0, 0, 0}));
    Reader driver = started_on_measured_cpu(options, [&] {
      return start_driver(options, started, keymap, line.path, {}, options.versus);
    });
    contestants.push_back({"driver compared", line, driver, kTraceLinesAfterChord, {}});
  }
  for (auto [name, wait] : {std::pair{"minimal reader", ReaderWait::InRead},
                            std::pair{"polling reader", ReaderWait::InPoll},
                            std::pair{"timed reader", ReaderWait::InTimedRead}}) {
    Line line = open_line();
    // wait by copy: clang before 16 cannot capture a structured binding.
    Reader reader = started_on_measured_cpu(options, [&, wait = wait] {
      return start_minimal_reader(options, started, line.path, wait);
    });
    contestants.push_back({name, line, reader, 0, {}});
  }
  for (Contestant& contestant : contestants) {
    warm_up(contestant.line, contestant.reader, contestant.trailing_lines);
  }

  for (int i = 0; i < options.chords; ++i) {
    const plectrel::ChordCode code = (i % 2 == 0) ? 0x04 : 0x08;
    // In turns, each first in its turn: none gains from what another left warm.
    for (std::size_t k = 0; k < contestants.size(); ++k) {
      Contestant& next = contestants[(k + static_cast<std::size_t>(i)) % contestants.size()];
      next.times.push_back(
          time_one_chord(next.line, next.reader, next.trailing_lines, code, options.burst));
    }
  }
  for (Contestant& contestant : contestants) contestant.reader.end(started);

  std::printf("latency over %d chords, last byte of the release to the first line:\n",
              options.chords);
  const Spread of_driver = spread_of(contestants[0].times);
  const auto minimal = std::find_if(contestants.begin(), contestants.end(), [](const auto& c) {
    return std::string(c.name) == "minimal reader";
  });
  const Spread of_minimal = spread_of(minimal->times);
  for (const Contestant& contestant : contestants) {
    const Spread spread = spread_of(contestant.times);
    std::printf(
        "  %-15s median %6.1f us  p99 %7.1f us   driver/this: median %4.2f  p99 %4.2f"
        "   this/minimal: median %4.2f  p99 %4.2f\n",
        contestant.name, spread.median_us, spread.p99_us, of_driver.median_us / spread.median_us,
        of_driver.p99_us / spread.p99_us, spread.median_us / of_minimal.median_us,
        spread.p99_us / of_minimal.p99_us);
  }
}

// How an idle device's bytes reach the port: one at a time as 2400 baud delivers them (a UART
// interrupting per byte, most USB adapters), or a packet at a time (an adapter that gathers
// bytes for a while before passing them on).
enum class Pacing { Byte, Packet };

// Idle packets to every line at the device's rate, 240 bytes a second, until `stretch` has
// passed.
void send_idle_stream(const std::vector<const Line*>& lines, Pacing pacing,
                      std::chrono::seconds stretch) {
  const std::string idle = packets({0});
  const std::size_t chunk = pacing == Pacing::Byte ? 1 : idle.size();
  const auto chunk_time = std::chrono::microseconds(1'000'000 / 240) * chunk;
  const auto end = Clock::now() + stretch;
  auto due = Clock::now();
  for (std::size_t offset = 0; Clock::now() < end; offset = (offset + chunk) % idle.size()) {
    due += chunk_time;
    std::this_thread::sleep_until(due);
    for (const Line* line : lines) line->send(idle.substr(offset, chunk));
  }
}

double milliseconds(long long nanoseconds) {
  return static_cast<double>(nanoseconds) / 1e6;
}

void measure_idle(const Options& options, Started& started, const std::string& keymap) {
  const std::chrono::seconds stretch(options.idle_seconds);
  Line driver_line = open_line();
  driver_line.send(packets({0, 0, 0, 0}));
  const std::string link = keymap + ".port";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(driver_line.path, link);
  Reader driver = started_on_measured_cpu(
      options, [&] { return start_driver(options, started, keymap, link); });
  warm_up(driver_line, driver, kTraceLinesAfterChord);
  Line reader_line = open_line();
  Reader reader = started_on_measured_cpu(options, [&] {
    return start_minimal_reader(options, started, reader_line.path, ReaderWait::InRead);
  });

  std::printf("idle CPU time over %d s, device connected and still (idle packets at 2400 baud):\n",
              options.idle_seconds);
  for (Pacing pacing : {Pacing::Byte, Pacing::Packet}) {
    const long long driver_before = driver.cpu_ns();
    const long long reader_before = reader.cpu_ns();
    send_idle_stream({&driver_line, &reader_line}, pacing, stretch);
    std::printf("  %s at a time: driver %6.2f ms, minimal reader %6.2f ms\n",
                pacing == Pacing::Byte ? "a byte  " : "a packet",
                milliseconds(driver.cpu_ns() - driver_before),
                milliseconds(reader.cpu_ns() - reader_before));
  }
  reader.end(started);
  const long long silent_before = driver.cpu_ns();
  std::this_thread::sleep_for(stretch);
  std::printf("  no bytes at all (the device sends nothing): driver %6.2f ms\n",
              milliseconds(driver.cpu_ns() - silent_before));

  std::filesystem::remove(link);  // gone for good: every attempt to re-open it fails
  driver_line.unplug();
  std::this_thread::sleep_for(100ms);
  const long long gone_before = driver.cpu_ns();
  std::this_thread::sleep_for(stretch);
  std::printf("idle CPU time over %d s, device gone (driver waiting for it): driver %6.2f ms\n",
              options.idle_seconds, milliseconds(driver.cpu_ns() - gone_before));
  driver.end(started);

  // Started with --wait before the device is there, as a service at boot: it looks for it once a
  // second.
  Reader waiting = started_on_measured_cpu(
      options, [&] { return start_driver(options, started, keymap, link, {"--wait"}); });
  std::this_thread::sleep_for(1s);
  const long long waiting_before = waiting.cpu_ns();
  std::this_thread::sleep_for(stretch);
  std::printf("idle CPU time over %d s, device absent at start (--wait): driver %6.2f ms\n",
              options.idle_seconds, milliseconds(waiting.cpu_ns() - waiting_before));
  waiting.end(started);
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = parse_options(argc, argv);
  if (const auto* message = std::get_if<std::string>(&parsed)) {
    if (message->empty()) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "plectrel_latency: %s\n%s", message->c_str(), kUsage);
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  run_on(options.tool_cpu);
  const std::string keymap = write_keymap();
  Started started;
  try {
    if (options.only != "idle") measure_latency(options, started, keymap);
    std::fflush(stdout);
    if (options.only != "latency") measure_idle(options, started, keymap);
  } catch (const Fault& fault) {
    std::fflush(stdout);
    std::fprintf(stderr, "plectrel_latency: %s\n", fault.what.c_str());
    started.end_all();
    std::filesystem::remove(keymap);
    std::filesystem::remove(keymap + ".port");
    return 1;
  }
  std::filesystem::remove(keymap);
  return 0;
}
