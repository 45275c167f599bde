// The guest side of the VM latency benchmark: /init of a small initramfs booted on a real Linux
// kernel (bench/vm/run_vm_latency.sh). It reports, and checks nothing:
//
// - Start-up: from starting the program to its virtual keyboard's event node being there, for
//   plectrel (--port on a pseudo-terminal with the device already sending) and for a minimal
//   program that only creates a uinput keyboard; plectrel then waits its deliberate settle time
//   before its first event.
// - Latency: the last serial byte of a chord's release to the key's press being readable on the
//   virtual keyboard's event node, for plectrel and for a minimal program in the same guest that
//   reads the same bytes one at a time from its own pseudo-terminal, frames the packets and
//   writes the key's press and SYN_REPORT to uinput in one write; and for the same program
//   waiting in poll() before each read, as the driver waits beside its signals; in turns, chord
//   for chord.
//
//   Before the last byte, each program has taken the bytes before it (all but the release's
//   start, for one that waits for whole packets) and sleeps again, however long they took it.
//
// - System calls: where the initramfs has /bin/strace, the driver's system calls over 200 more
//   chords (strace -c attached once it is linked and typing), one "GUEST STRACE" line each; and
//   one more start of the driver under strace -f -r, one "GUEST STARTTRACE" line a call.
//
// - Profile: where the initramfs has /bin/perf, a profile of the whole guest over 1000 chords to
//   the driver and 1000 to the minimal program, one "GUEST PERF" line each.
//
// Lines on the console: "GUEST STARTUP ...", "GUEST LATENCY ...", "GUEST STRACE ...",
// "GUEST PERF ...", "GUEST DONE" or "GUEST FAIL ...".
//
// With /bin/plectrel-compared in the initramfs (another build), it is measured too, in the same
// turns: its start-up and its latency, "driver compared".
//
//   init [CHORDS]
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "recognizer/packet.hpp"
#include "vm/guest_system.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kDriverDevice = "Plectrel chord keyboard";
constexpr const char* kMinimalDevice = "Minimal uinput keyboard";
constexpr const char* kPollingDevice = "Polling uinput keyboard";

using plectrel::vm::check;
using plectrel::vm::Failure;
using plectrel::vm::load_module;
using plectrel::vm::mount_filesystems;
using plectrel::vm::read_text;
using plectrel::vm::say;

enum class Wait { InRead, InPoll };

// The event node of a device called `name`, other than `taken`.
std::optional<std::string> event_node_named(const std::string& name, const std::string& taken) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
    const std::string node = entry.path().filename().string();
    if (node.rfind("event", 0) != 0 || "/dev/input/" + node == taken) continue;
    if (read_text(entry.path().string() + "/device/name") == name &&
        std::filesystem::exists("/dev/input/" + node)) {
      return "/dev/input/" + node;
    }
  }
  return std::nullopt;
}

// Polls every millisecond: the time it appeared, to a millisecond.
std::string wait_for_event_node(const std::string& name, const std::string& taken = {}) {
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    if (auto node = event_node_named(name, taken)) return *node;
    std::this_thread::sleep_for(1ms);
  }
  throw Failure{"no input device \"" + name + "\" appeared"};
}

struct Line {
  int master = -1;
  int slave = -1;
  std::string path;
};

Line open_line() {
  termios raw{};
  ::cfmakeraw(&raw);
  char name[128] = {};
  Line line;
  check(::openpty(&line.master, &line.slave, name, &raw, nullptr) == 0, "openpty");
  ::fcntl(line.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(line.slave, F_SETFD, FD_CLOEXEC);
  line.path = name;
  return line;
}

void send(const Line& line, const std::string& bytes) {
  check(::write(line.master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "write to the pseudo-terminal");
}

std::string packets(std::initializer_list<plectrel::ChordCode> codes) {
  std::string bytes;
  for (auto code : codes) {
    const auto packet = plectrel::encode_packet(code, plectrel::MouseMode::Off, 0, 0);
    bytes.append(packet.begin(), packet.end());
  }
  return bytes;
}

// The driver compared, where the initramfs has one: another build, measured beside the first.
constexpr const char* kComparedDriver = "/bin/plectrel-compared";

pid_t start_plectrel(const std::string& port, const char* program = "/bin/plectrel") {
  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) {
    const int out = ::open("/tmp/plectrel.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(program, "plectrel", "-f", "/tmp/latency.ini", "--port", port.c_str(), nullptr);
    ::_exit(122);
  }
  return pid;
}

// The least a driver can do: a uinput keyboard, a byte per read, framing, and on a chord's
// release the key's press with its SYN_REPORT in one write, then its release.
[[noreturn]] void minimal_program(const std::string& port, Wait wait) {
  // Its own name in a profile, apart from the /init it was forked from.
  ::prctl(PR_SET_NAME, wait == Wait::InRead ? "minimal" : "polling");
  libevdev* description = libevdev_new();
  libevdev_set_name(description, wait == Wait::InRead ? kMinimalDevice : kPollingDevice);
  libevdev_enable_event_type(description, EV_KEY);
  libevdev_enable_event_code(description, EV_KEY, KEY_A, nullptr);
  libevdev_enable_event_code(description, EV_KEY, KEY_B, nullptr);
  libevdev_uinput* device = nullptr;
  if (libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device) != 0) {
    ::_exit(1);
  }
  const int uinput = libevdev_uinput_get_fd(device);
  const int fd = ::open(port.c_str(), O_RDONLY | O_NOCTTY);
  if (fd < 0) ::_exit(1);
  unsigned char packet[5];
  int position = 0;
  int previous = 0;
  for (;;) {
    unsigned char byte;
    pollfd ready{fd, POLLIN, 0};
    if (wait == Wait::InPoll && ::poll(&ready, 1, -1) != 1) ::_exit(1);
    if (::read(fd, &byte, 1) != 1) ::_exit(0);
    if ((byte & 0x80) == 0) {
      position = 0;
    } else if (position == 0) {
      continue;
    }
    packet[position++] = byte;
    if (position < 5) continue;
    position = 0;
    const int code = (packet[0] & 0x7F) | ((packet[1] & 0x3F) << 7);
    if (code == 0 && previous != 0) {
      const std::uint16_t key = previous == 0x04 ? KEY_A : KEY_B;
      input_event events[4] = {};
      events[0].type = EV_KEY, events[0].code = key, events[0].value = 1;
      events[1].type = EV_SYN, events[1].code = SYN_REPORT;
      events[2].type = EV_KEY, events[2].code = key, events[2].value = 0;
      events[3].type = EV_SYN, events[3].code = SYN_REPORT;
      if (::write(uinput, events, 2 * sizeof(input_event)) < 0) ::_exit(1);
      if (::write(uinput, events + 2, 2 * sizeof(input_event)) < 0) ::_exit(1);
    }
    previous = code;
  }
}

pid_t start_minimal(const std::string& port, Wait wait) {
  const pid_t pid = ::fork();
  check(pid >= 0, "fork");
  if (pid == 0) minimal_program(port, wait);
  return pid;
}

// One contestant: its line, the event node of its keyboard, and its times.
struct Contestant {
  const char* name;
  Line line;
  int events = -1;
  std::vector<Clock::duration> times;
  pid_t pid = -1;
};

// Whether `pid` sleeps (state S in /proc/PID/stat): back in its wait, done with what it read.
bool sleeping(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto end_of_name = stat.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < stat.size() &&
         stat[end_of_name + 2] == 'S';
}

// Until the contestant sleeps, so that the last byte finds it waiting however long the bytes
// before took it: in this emulated guest a wake-up costs more than the 100 us between bytes.
void wait_until_asleep(const Contestant& contestant) {
  const auto deadline = Clock::now() + 10s;
  while (!sleeping(contestant.pid)) {
    if (Clock::now() > deadline)
      throw Failure{std::string("the ") + contestant.name + " never slept"};
    std::this_thread::sleep_for(50us);
  }
}

// Reads events until the key's press (true), or nothing came within `limit` (false).
bool await_press(int fd, std::uint16_t key, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    input_event event;
    if (::read(fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) return false;
    if (event.type == EV_KEY && event.code == key && event.value == 1) return true;
  }
}

// Drops what is left of the chord's events (the release, the frames' ends).
void drain(int fd) {
  std::this_thread::sleep_for(2ms);
  input_event events[16];
  while (::read(fd, events, sizeof events) > 0) {
  }
}

void wait_until_taken(const Line& line, int may_remain) {
  const auto deadline = Clock::now() + 10s;
  for (int unread = may_remain + 1; unread > may_remain;) {
    check(::ioctl(line.slave, TIOCINQ, &unread) == 0, "TIOCINQ");
    if (unread > may_remain && Clock::now() > deadline) throw Failure{"bytes not read"};
    if (unread > may_remain) std::this_thread::sleep_for(100us);
  }
}

void time_one_chord(Contestant& contestant, plectrel::ChordCode code) {
  const std::uint16_t key = code == 0x04 ? KEY_A : KEY_B;
  const std::string bytes = packets({code, 0});
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    send(contestant.line, bytes.substr(i, 1));
    std::this_thread::sleep_for(100us);
  }
  wait_until_taken(contestant.line, plectrel::kPacketSize - 1);
  std::this_thread::sleep_for(200us);
  wait_until_asleep(contestant);
  send(contestant.line, bytes.substr(bytes.size() - 1));
  const auto sent = Clock::now();
  if (!await_press(contestant.events, key, 5s)) {
    throw Failure{std::string("no key press from the ") + contestant.name};
  }
  contestant.times.push_back(Clock::now() - sent);
  drain(contestant.events);
}

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double at(std::vector<Clock::duration> times, double fraction) {
  std::sort(times.begin(), times.end());
  return microseconds(times[static_cast<std::size_t>(fraction * (times.size() - 1))]);
}

// strace -c on the running driver over `chords` chords, its summary said line by line.
void count_system_calls(Contestant& driver, pid_t driver_pid, int chords) {
  const pid_t tracer = ::fork();
  check(tracer >= 0, "fork");
  if (tracer == 0) {
    const std::string pid = std::to_string(driver_pid);
    ::execl("/bin/strace", "strace", "-c", "-f", "-o", "/tmp/strace.txt", "-p", pid.c_str(),
            nullptr);
    ::_exit(122);
  }
  std::this_thread::sleep_for(2s);  // attached
  for (int i = 0; i < chords; ++i) time_one_chord(driver, i % 2 == 0 ? 0x04 : 0x08);
  ::kill(tracer, SIGINT);
  ::waitpid(tracer, nullptr, 0);
  say("STRACE over " + std::to_string(chords) + " chords:");
  std::ifstream summary("/tmp/strace.txt");
  for (std::string line; std::getline(summary, line);) say("STRACE " + line);
}

// perf report of `data` with `options`, its lines said.
void report_profile(const std::string& data, std::initializer_list<const char*> options) {
  const pid_t reporter = ::fork();
  check(reporter >= 0, "fork");
  if (reporter == 0) {
    const int out = ::open("/tmp/perf.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    std::vector<const char*> argv = {"perf", "report", "-i", data.c_str(), "--stdio", "-n"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(nullptr);
    ::execv("/bin/perf", const_cast<char* const*>(argv.data()));
    ::_exit(122);
  }
  ::waitpid(reporter, nullptr, 0);
  std::ifstream report("/tmp/perf.txt");
  for (std::string line; std::getline(report, line);) {
    if (!line.empty() && line[0] != '#') say("PERF " + line.substr(0, 150));
  }
}

// perf record over the whole guest (cpu-clock, a sample every 10 us) while `chords` chords go
// to `contestant` alone (its process named `command`), its report said line by line: where the
// time of the way goes, in the kernel and in each program.
void profile_chords(Contestant& contestant, int chords, const std::string& command) {
  const std::string data = std::string("/tmp/perf-") + std::to_string(contestant.pid) + ".data";
  const pid_t recorder = ::fork();
  check(recorder >= 0, "fork");
  if (recorder == 0) {
    ::execl("/bin/perf", "perf", "record", "-q", "-a", "-e", "cpu-clock", "-c", "10000", "-o",
            data.c_str(), nullptr);
    ::_exit(122);
  }
  std::this_thread::sleep_for(3s);  // recording
  for (int i = 0; i < chords; ++i) time_one_chord(contestant, i % 2 == 0 ? 0x04 : 0x08);
  ::kill(recorder, SIGINT);
  ::waitpid(recorder, nullptr, 0);
  say(std::string("PERF ") + contestant.name + ", " + std::to_string(chords) +
      " chords, samples of 10 us by program:");
  report_profile(data, {"--sort", "comm", "--percent-limit", "0.5"});
  say("PERF " + command + " by library:");
  report_profile(data, {"--comm", command.c_str(), "--sort", "dso", "--percent-limit", "0.01"});
  say("PERF " + command + " by function:");
  report_profile(data, {"--comm", command.c_str(), "--sort", "dso,sym", "--percent-limit", "0.04"});
}

// The driver's start once more, under strace -f -r (relative time stamps): where its start-up
// time goes, a "GUEST STARTTRACE" line per system call.
void trace_start_up(const std::string& taken_a, const std::string& taken_b) {
  Line line = open_line();
  send(line, packets({0, 0, 0, 0, 0, 0, 0, 0}));
  const pid_t tracer = ::fork();
  check(tracer >= 0, "fork");
  if (tracer == 0) {
    const int out = ::open("/tmp/plectrel-traced.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl("/bin/strace", "strace", "-f", "-r", "-o", "/tmp/start.txt", "/bin/plectrel", "-f",
            "/tmp/latency.ini", "--port", line.path.c_str(), nullptr);
    ::_exit(122);
  }
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    bool found = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
      const std::string node = "/dev/input/" + entry.path().filename().string();
      if (node == taken_a || node == taken_b || node.find("event") == std::string::npos) continue;
      if (read_text(entry.path().string() + "/device/name") == kDriverDevice) found = true;
    }
    if (found) break;
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(300ms);
  // The traced driver ends on SIGTERM, and strace with it; strace itself would wait for it.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string command = read_text(entry.path().string() + "/cmdline");
    if (command.rfind("/bin/plectrel", 0) == 0 && command.find(line.path) != std::string::npos) {
      ::kill(std::stoi(pid), SIGTERM);
    }
  }
  ::waitpid(tracer, nullptr, 0);
  std::ifstream trace("/tmp/start.txt");
  for (std::string text; std::getline(trace, text);) say("STARTTRACE " + text.substr(0, 150));
}

void run(int chords) {
  mount_filesystems();
  load_module("evdev");
  load_module("uinput");
  const auto uinput_deadline = Clock::now() + 10s;
  while (!std::filesystem::exists("/dev/uinput") && Clock::now() < uinput_deadline) {
    std::this_thread::sleep_for(1ms);
  }
  std::ofstream("/tmp/latency.ini") << "0 0L00 = \"a\"\n0 0M00 = \"b\"\n";

  Contestant driver{"driver", open_line(), -1, {}};
  Contestant minimal{"minimal program", open_line(), -1, {}};
  Contestant polling{"polling program", open_line(), -1, {}};
  Contestant compared{"driver compared", open_line(), -1, {}};
  const bool comparing = std::filesystem::exists(kComparedDriver);
  // The probe wants well-formed bytes soon after the port opens: the device is already sending.
  send(driver.line, packets({0, 0, 0, 0, 0, 0, 0, 0}));
  auto started = Clock::now();
  const pid_t driver_pid = start_plectrel(driver.line.path);
  const std::string driver_node = wait_for_event_node(kDriverDevice);
  const double driver_start_ms = microseconds(Clock::now() - started) / 1000;
  pid_t compared_pid = -1;
  std::string compared_node;
  if (comparing) {
    send(compared.line, packets({0, 0, 0, 0, 0, 0, 0, 0}));
    started = Clock::now();
    compared_pid = start_plectrel(compared.line.path, kComparedDriver);
    compared_node = wait_for_event_node(kDriverDevice, driver_node);
    char text[120];
    std::snprintf(text, sizeof text, "STARTUP to the event node: driver compared %.1f ms",
                  microseconds(Clock::now() - started) / 1000);
    say(text);
  }
  started = Clock::now();
  const pid_t minimal_pid = start_minimal(minimal.line.path, Wait::InRead);
  const std::string minimal_node = wait_for_event_node(kMinimalDevice);
  const pid_t polling_pid = start_minimal(polling.line.path, Wait::InPoll);
  driver.pid = driver_pid;
  compared.pid = compared_pid;
  minimal.pid = minimal_pid;
  polling.pid = polling_pid;
  const std::string polling_node = wait_for_event_node(kPollingDevice);
  const double minimal_start_ms = microseconds(Clock::now() - started) / 1000;
  char text[200];
  std::snprintf(text, sizeof text,
                "STARTUP to the event node: driver %.1f ms, minimal program %.1f ms "
                "(the driver then settles 200 ms before its first event)",
                driver_start_ms, minimal_start_ms);
  say(text);

  std::vector<std::pair<Contestant*, std::string>> nodes = {
      {&driver, driver_node}, {&minimal, minimal_node}, {&polling, polling_node}};
  if (comparing) nodes.emplace_back(&compared, compared_node);
  std::vector<Contestant*> contestants;
  for (const auto& [c, node] : nodes) {
    c->events = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    check(c->events >= 0, "open " + node);
    contestants.push_back(c);
  }
  // Linked and typing: the first chords (the probe's bytes, the settle time) are not timed.
  for (Contestant* c : contestants) {
    bool typed = false;
    for (int attempt = 0; attempt < 50 && !typed; ++attempt) {
      send(c->line, packets({0, 0, 0x04, 0x04, 0}));
      typed = await_press(c->events, KEY_A, 300ms);
    }
    if (!typed) throw Failure{std::string("the ") + c->name + " typed nothing"};
    drain(c->events);
  }
  for (int i = 0; i < chords; ++i) {
    const plectrel::ChordCode code = i % 2 == 0 ? 0x04 : 0x08;
    // In turns, each first in its turn.
    std::vector<Contestant*> order = contestants;
    std::rotate(order.begin(), order.begin() + i % static_cast<int>(order.size()), order.end());
    for (Contestant* c : order) time_one_chord(*c, code);
  }
  const double dm = at(driver.times, 0.5), dp = at(driver.times, 0.99);
  const double mm = at(minimal.times, 0.5), mp = at(minimal.times, 0.99);
  std::snprintf(text, sizeof text,
                "LATENCY %d chords, last byte to the key press on evdev: driver median %.1f us "
                "p99 %.1f us; minimal median %.1f us p99 %.1f us; driver/minimal median %.2f "
                "p99 %.2f",
                chords, dm, dp, mm, mp, dm / mm, dp / mp);
  say(text);
  const double pm = at(polling.times, 0.5), pp = at(polling.times, 0.99);
  std::snprintf(text, sizeof text,
                "LATENCY polling program (poll, then read) median %.1f us p99 %.1f us; "
                "driver/polling median %.2f p99 %.2f",
                pm, pp, dm / pm, dp / pp);
  say(text);
  if (comparing) {
    const double cm = at(compared.times, 0.5), cp = at(compared.times, 0.99);
    std::snprintf(text, sizeof text,
                  "LATENCY driver compared median %.1f us p99 %.1f us; compared/minimal median "
                  "%.2f p99 %.2f; driver/compared median %.2f p99 %.2f",
                  cm, cp, cm / mm, cp / mp, dm / cm, dp / cp);
    say(text);
  }
  if (std::filesystem::exists("/bin/perf")) {
    profile_chords(driver, 1000, "plectrel");
    profile_chords(minimal, 1000, "minimal");
  }
  if (std::filesystem::exists("/bin/strace")) {
    count_system_calls(driver, driver_pid, 200);
    trace_start_up(driver_node, compared_node);
  }
  ::kill(driver_pid, SIGTERM);
  ::kill(minimal_pid, SIGTERM);
  ::kill(polling_pid, SIGTERM);
  if (comparing) {
    ::kill(compared_pid, SIGTERM);
    ::waitpid(compared_pid, nullptr, 0);
  }
  ::waitpid(driver_pid, nullptr, 0);
  ::waitpid(minimal_pid, nullptr, 0);
  ::waitpid(polling_pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int chords = argc > 1 ? std::atoi(argv[1]) : 2000;
  return plectrel::vm::run_as_init([&] { run(chords); });
}
