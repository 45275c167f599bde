// The guest side of the VM test: /init of a small initramfs booted on a real Linux kernel.
//
// It loads evdev and uinput, checks plectrel's messages for a missing module and a missing
// permission, gives the input group access to /dev/uinput as the udev rule does, turns NumLock
// on through a keyboard of its own, and then, as an unprivileged user of the input group, runs
// plectrel on the case's keymap twice: once reading the case's stream from standard input
// (--replay -), once from a pseudo-terminal (--port). Each time it reads what plectrel's
// virtual device sends and prints it on the console, one line per input frame ("KEY_A 1",
// "REL_X 9 REL_Y -2"), between "GUEST BEGIN <mode>" and "GUEST END <mode>". The host compares
// the lines with the case's expectation. Then plectrel reads its second UART (/dev/ttyS1, the
// kernel's 8250 driver and tty layer), whose host end plays the keyboard: the probe with noise in
// front, typing with noise between packets, a silence with a key held, typing again.
//
// The stream is framed by chords of the guest's own (bound to F22 to F24 and added to the
// keymap), so that what belongs to it is known exactly, however the two sides are scheduled:
//   sync (F24, repeated until it comes through: on a port the first bytes go to the probe),
//   begin (F23), the case's stream, end (F22).
#include <fcntl.h>
#include <grp.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guest_system.hpp"
#include "platform/linux/vk_to_linux_key.hpp"
#include "recognizer/packet.hpp"
#include "support/case_file.hpp"
#include "support/child_process.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/read_file.hpp"

namespace {

using namespace std::chrono_literals;
using plectrel::ChordCode;
using plectrel::MouseMode;
using plectrel::testing::read_file;
using plectrel::vm::check;
using plectrel::vm::Failure;
using plectrel::vm::load_module;
using plectrel::vm::mount_filesystems;
using plectrel::vm::say;

constexpr uid_t kUserId = 1000;     // the unprivileged user plectrel runs as
constexpr gid_t kInputGroup = 101;  // "input", as on Debian
constexpr const char* kDeviceName = "Plectrel chord keyboard";

// The guest's framing chords, with the keys they type.
constexpr ChordCode kSyncChord = 0xFF;   // 0 RRRR = F24
constexpr ChordCode kBeginChord = 0xBF;  // 0 RRRM = F23
constexpr ChordCode kEndChord = 0x7F;    // 0 RRRL = F22
constexpr const char* kFramingKeymap =
    "0 RRRR = F24\n"
    "0 RRRM = F23\n"
    "0 RRRL = F22\n";

[[noreturn]] void fail(const std::string& what) {
  throw Failure{what};
}

// Waits until `ready` holds, checking every 10 ms, for at most `limit`.
bool wait_for(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// ---- the system ----

// The event node of the input device called `name`, found through sysfs; `except` is skipped.
std::optional<std::string> event_node_named(const std::string& name, const std::string& except) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
    const std::string node = entry.path().filename().string();
    if (node.rfind("event", 0) != 0 || "/dev/input/" + node == except) continue;
    std::string device_name = read_file(entry.path().string() + "/device/name");
    while (!device_name.empty() && device_name.back() == '\n') device_name.pop_back();
    if (device_name == name && std::filesystem::exists("/dev/input/" + node)) {
      return "/dev/input/" + node;
    }
  }
  return std::nullopt;
}

// Whether the console's keyboard handler ("kbd") has taken the input device called `name`:
// /proc/bus/input/devices lists the handlers of each device. The kernel attaches a new
// device's handlers and lists them under one lock, so a listed handler has it open already.
bool console_takes_device(const std::string& name) {
  std::istringstream devices(read_file("/proc/bus/input/devices"));
  bool named = false;
  for (std::string line; std::getline(devices, line);) {
    if (line.starts_with("N: Name=")) {
      named = line == "N: Name=\"" + name + "\"";
    } else if (named && line.starts_with("H: Handlers=")) {
      std::istringstream handlers(line.substr(std::string("H: Handlers=").size()));
      for (std::string handler; handlers >> handler;) {
        if (handler == "kbd") return true;
      }
    }
  }
  return false;
}

std::string wait_for_event_node(const std::string& name, const std::string& except = "") {
  std::optional<std::string> node;
  if (!wait_for([&] { return (node = event_node_named(name, except)).has_value(); }, 10s)) {
    fail("no input device \"" + name + "\" appeared");
  }
  return *node;
}

// What the udev rule and Debian's rules for input devices do: the input group may use them.
void give_input_group(const std::string& node) {
  check(::chown(node.c_str(), 0, kInputGroup) == 0, "chown " + node);
  check(::chmod(node.c_str(), 0660) == 0, "chmod " + node);
}

// ---- running plectrel ----

struct StartOptions {
  std::vector<std::string> args;
  bool piped_input = false;  // else /dev/null
  bool in_input_group = true;
};

// plectrel as the ordinary user, in the input group or in none; its output and errors into
// `output_path`.
plectrel::testing::Launch plectrel_launch(const std::string& plectrel,
                                          const std::string& output_path,
                                          const StartOptions& options) {
  plectrel::testing::Launch launch = plectrel::testing::launch_of(plectrel, options.args);
  if (options.piped_input) launch.stdin_path.clear();
  launch.stdout_path = output_path;
  launch.errors_with_output = true;
  launch.identity = plectrel::testing::Launch::Identity{kUserId, kUserId, {}};
  if (options.in_input_group) launch.identity->groups.push_back(kInputGroup);
  return launch;
}

struct Program {
  Program(const std::string& plectrel, const std::string& output, const StartOptions& options)
      : output_path(output), process(plectrel_launch(plectrel, output, options)) {}
  std::string output_path;  // its standard output and error
  plectrel::testing::ChildProcess process;
};

// The exit status (128 + the signal that ended it), or nullopt if the program is still
// running after `limit`.
std::optional<int> wait_exit(Program& program, std::chrono::milliseconds limit) {
  return program.process.wait_for_exit(limit);
}

// What plectrel printed after its start-up line ("plectrel VERSION"), on one line.
std::string first_lines_after_startup_line(const std::string& output) {
  const auto end = output.starts_with("plectrel ") ? output.find('\n') : std::string::npos;
  std::string rest = end == std::string::npos ? output : output.substr(end + 1);
  for (char& c : rest) {
    if (c == '\n') c = '|';
  }
  return rest.substr(0, 300);
}

// plectrel must stop with status 1 and a message containing `expected`.
void check_refusal(const std::string& label, const std::string& plectrel, const std::string& keymap,
                   bool in_input_group, const std::string& expected,
                   const std::vector<std::string>& more_args = {}) {
  std::vector<std::string> args = {"-f", keymap, "--replay", "/dev/null"};
  args.insert(args.end(), more_args.begin(), more_args.end());
  Program program(plectrel, "/tmp/" + label + ".out", {args, false, in_input_group});
  const auto status = wait_exit(program, 10s);
  const std::string output = read_file(program.output_path);
  if (status != 1 || output.find(expected) == std::string::npos) {
    fail("CHECK " + label + ": status " + (status ? std::to_string(*status) : "none") + ", " +
         first_lines_after_startup_line(output));
  }
  say("CHECK " + label + " ok");
}

// ---- a keyboard with a NumLock LED ----

class LedKeyboard {
 public:
  LedKeyboard() {
    libevdev* description = libevdev_new();
    libevdev_set_name(description, "VM test keyboard");
    libevdev_enable_event_type(description, EV_KEY);
    libevdev_enable_event_code(description, EV_KEY, KEY_NUMLOCK, nullptr);
    libevdev_enable_event_code(description, EV_KEY, KEY_A, nullptr);
    libevdev_enable_event_type(description, EV_LED);
    libevdev_enable_event_code(description, EV_LED, LED_NUML, nullptr);
    const int result =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device_);
    libevdev_free(description);
    errno = -result;
    check(result == 0, "create the test keyboard");
    node_ = wait_for_event_node("VM test keyboard");
    give_input_group(node_);
  }
  ~LedKeyboard() { libevdev_uinput_destroy(device_); }

  // The kernel console switches NumLock (and the LEDs of all keyboards) when its key is typed.
  void type_numlock() {
    libevdev_uinput_write_event(device_, EV_KEY, KEY_NUMLOCK, 1);
    libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
    libevdev_uinput_write_event(device_, EV_KEY, KEY_NUMLOCK, 0);
    libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
  }

  bool numlock_lit() const {
    const int fd = ::open(node_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned long leds = 0;
    const bool ok = ::ioctl(fd, EVIOCGLED(sizeof leds), &leds) >= 0;
    ::close(fd);
    return ok && (leds & (1ul << LED_NUML));
  }

  void wait_numlock(bool lit, const std::string& message) {
    if (!wait_for([&] { return numlock_lit() == lit; }, 10s)) fail(message);
  }

 private:
  libevdev_uinput* device_ = nullptr;
  std::string node_;
};

// ---- reading the virtual device ----

// The bits of one EVIOCGBIT/EVIOCGPROP answer that are set, as numbers.
std::vector<unsigned> set_bits(const std::vector<unsigned char>& bits) {
  std::vector<unsigned> set;
  for (unsigned bit = 0; bit < bits.size() * 8; ++bit) {
    if ((bits[bit / 8] >> (bit % 8)) & 1) set.push_back(bit);
  }
  return set;
}

std::vector<unsigned> device_bits(int fd, unsigned type, unsigned count, const std::string& what) {
  std::vector<unsigned char> bits((count + 7) / 8);
  const unsigned long request =
      type == INPUT_PROP_CNT ? EVIOCGPROP(bits.size()) : EVIOCGBIT(type, bits.size());
  check(::ioctl(fd, request, bits.data()) >= 0, "read the device's " + what);
  return set_bits(bits);
}

std::string bit_list(const std::vector<unsigned>& bits) {
  std::string text;
  for (unsigned bit : bits) text += (text.empty() ? "" : " ") + std::to_string(bit);
  return text;
}

// The device is what programs of the system were always shown: its name, a virtual bus with no
// vendor, the keys the driver can send with the three buttons, relative X and Y, and nothing
// else (no property, no LED, no repeat of its own).
void check_device_identity(const std::string& node) {
  const int fd = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
  check(fd >= 0, "open " + node);
  char name[256] = {};
  check(::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) >= 0, "read the device's name");
  input_id id{};
  check(::ioctl(fd, EVIOCGID, &id) >= 0, "read the device's id");
  const std::vector<std::uint16_t> sendable = plectrel::sendable_linux_keys();
  std::vector<unsigned> keys(sendable.begin(), sendable.end());
  keys.insert(keys.end(), {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
  std::sort(keys.begin(), keys.end());
  struct Expected {
    std::string what;
    std::vector<unsigned> found;
    std::vector<unsigned> expected;
  };
  const Expected bits[] = {
      {"event types", device_bits(fd, 0, EV_CNT, "event types"), {EV_SYN, EV_KEY, EV_REL}},
      {"keys", device_bits(fd, EV_KEY, KEY_CNT, "keys"), keys},
      {"relative axes", device_bits(fd, EV_REL, REL_CNT, "relative axes"), {REL_X, REL_Y}},
      {"properties", device_bits(fd, INPUT_PROP_CNT, INPUT_PROP_CNT, "properties"), {}},
  };
  ::close(fd);
  if (std::string(name) != kDeviceName) fail("CHECK device: named \"" + std::string(name) + "\"");
  if (id.bustype != BUS_VIRTUAL || id.vendor != 0 || id.product != 0 || id.version != 0) {
    fail("CHECK device: id " + std::to_string(id.bustype) + " " + std::to_string(id.vendor) + " " +
         std::to_string(id.product) + " " + std::to_string(id.version));
  }
  for (const Expected& b : bits) {
    if (b.found != b.expected) {
      fail("CHECK device: " + b.what + " " + bit_list(b.found) + ", not " + bit_list(b.expected));
    }
  }
  say("CHECK device ok: " + std::to_string(keys.size()) + " keys");
}

// Collects the device's events on a thread of its own, one text line per frame.
class FrameReader {
 public:
  explicit FrameReader(const std::string& node) {
    fd_ = ::open(node.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd_ >= 0, "open " + node);
    check(::pipe2(stop_, O_CLOEXEC) == 0, "pipe");
    thread_ = std::thread([this] { run(); });
  }
  ~FrameReader() {
    [[maybe_unused]] auto written = ::write(stop_[1], "x", 1);
    thread_.join();
    ::close(fd_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  // Waits until a frame equal to `line` has come, for at most `limit`; true if it has.
  bool wait_for_frame(const std::string& line, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] {
      for (const auto& frame : frames_) {
        if (frame == line) return true;
      }
      return false;
    });
  }

  // The frames after the first `after` frame and before the first `before` frame after it.
  std::vector<std::string> frames_between(const std::string& after, const std::string& before) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> between;
    bool inside = false;
    for (const auto& frame : frames_) {
      if (!inside) {
        inside = frame == after;
      } else if (frame == before) {
        break;
      } else {
        between.push_back(frame);
      }
    }
    return between;
  }

  // Every frame so far.
  std::vector<std::string> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

  bool frames_were_dropped() {
    std::lock_guard lock(mutex_);
    return dropped_;
  }

 private:
  void run() {
    std::string frame;
    for (;;) {
      pollfd fds[] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      input_event event;
      const ssize_t got = ::read(fd_, &event, sizeof event);
      if (got < 0 && errno == EINTR) continue;
      if (got != static_cast<ssize_t>(sizeof event)) return;
      if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        std::lock_guard lock(mutex_);
        dropped_ = true;
      } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
        std::lock_guard lock(mutex_);
        frames_.push_back(frame);
        frame.clear();
        arrived_.notify_all();
      } else {
        const char* name = libevdev_event_code_get_name(event.type, event.code);
        if (!frame.empty()) frame += ' ';
        frame += (name ? name : "?") + (" " + std::to_string(event.value));
      }
    }
  }

  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> frames_;
  bool dropped_ = false;
};

// ---- feeding the stream ----

using Packet = plectrel::Packet;

Packet packet_of(ChordCode code) {
  return plectrel::encode_packet(code, MouseMode::Off, 0, 0);
}

// Where plectrel's bytes go, and how to tell that it has read what was written.
class ByteSink {
 public:
  // `write_fd` is written; `queue_fd` answers FIONREAD with the bytes not yet read.
  ByteSink(int write_fd, int queue_fd) : write_fd_(write_fd), queue_fd_(queue_fd) {}

  void write_packet(const Packet& packet) {
    const char* bytes = reinterpret_cast<const char*>(packet.data());
    std::size_t done = 0;
    while (done < packet.size()) {
      const ssize_t wrote = ::write(write_fd_, bytes + done, packet.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      check(wrote > 0, "write to plectrel");
      done += static_cast<std::size_t>(wrote);
    }
  }

  // Writes the packet, then waits (briefly) until it has been read, so that plectrel is never
  // far ahead of the frame reader.
  void put(const Packet& packet) {
    write_packet(packet);
    wait_for(
        [&] {
          int queued = 0;
          return ::ioctl(queue_fd_, FIONREAD, &queued) == 0 && queued == 0;
        },
        200ms);
    std::this_thread::sleep_for(1ms);
  }

  void put(ChordCode code, int times) {
    for (int i = 0; i < times; ++i) put(packet_of(code));
  }

  void tap(ChordCode code) {
    put(code, 2);
    put(0, 2);
  }

 private:
  int write_fd_;
  int queue_fd_;
};

struct Case {
  std::string keymap;
  std::vector<Packet> packets;
};

Case read_case(const std::string& path) {
  const plectrel::testing::CaseFile file = plectrel::testing::read_case_file(path);
  if (file.stream.size() % plectrel::kPacketSize != 0) fail("the stream is not whole packets");
  Case c{file.keymap, {}};
  for (std::size_t i = 0; i < file.stream.size(); i += plectrel::kPacketSize) {
    Packet packet;
    for (std::size_t j = 0; j < packet.size(); ++j) {
      packet[j] = static_cast<std::uint8_t>(file.stream[i + j]);
    }
    c.packets.push_back(packet);
  }
  return c;
}

// Sends the framed stream and prints what the device sent for it.
// With `running` (a port), the stream starts once a sync chord has come through.
void drive(const std::string& mode, const Case& c, ByteSink& sink, FrameReader& reader,
           const std::function<void()>& running = nullptr) {
  if (running) {
    bool synced = false;
    for (int attempt = 0; attempt < 60 && !synced; ++attempt) {
      running();
      sink.put(0, 6);
      sink.tap(kSyncChord);
      synced = reader.wait_for_frame("KEY_F24 0", 300ms);
    }
    if (!synced) fail(mode + ": plectrel typed nothing");
  }
  sink.put(0, 25);  // past every repeat window
  sink.tap(kBeginChord);
  if (!reader.wait_for_frame("KEY_F23 0", 10s)) fail(mode + ": the begin chord was not typed");
  for (const Packet& packet : c.packets) sink.put(packet);
  sink.put(0, 25);
  sink.tap(kEndChord);
  if (!reader.wait_for_frame("KEY_F22 1", 10s)) fail(mode + ": the end chord was not typed");
  if (reader.frames_were_dropped()) fail(mode + ": the event buffer overflowed");
  say("BEGIN " + mode);
  for (const std::string& frame : reader.frames_between("KEY_F23 0", "KEY_F22 1")) say(frame);
  say("END " + mode);
}

void run_replay(const std::string& plectrel, const std::string& keymap, const Case& c,
                LedKeyboard& keyboard) {
  Program program(plectrel, "/tmp/replay.out", {{"-f", keymap, "--replay", "-"}, true, true});
  const std::string node = wait_for_event_node(kDeviceName);
  check_device_identity(node);
  FrameReader reader(node);
  // plectrel found NumLock on (it can read the LED as a user of the input group) and typed it.
  keyboard.wait_numlock(false, "NumLock is still on after plectrel started");
  say("NUMLOCK off after start");
  ByteSink sink(program.process.in_pipe(), program.process.in_pipe());
  drive("replay", c, sink, reader);
  program.process.close_in_pipe();
  const auto status = wait_exit(program, 10s);
  say("EXIT replay " + (status ? std::to_string(*status) : std::string("none")));
  if (!status) program.process.kill();
}

void run_port(const std::string& plectrel, const std::string& keymap, const Case& c) {
  // Its slave side is held open, so that the terminal stays raw whatever happens to plectrel's
  // side, and so that FIONREAD tells how much plectrel has yet to read.
  plectrel::testing::PseudoTerminal terminal;
  const std::string& slave_path = terminal.path();
  check(::chown(slave_path.c_str(), kUserId, kInputGroup) == 0, "chown " + slave_path);
  ByteSink sink(terminal.master(), terminal.slave());
  // The probe wants 20 well-formed bytes within 400 ms of opening the port: have them waiting
  // before plectrel starts, and more once its device is there, as a keyboard that is already
  // sending would.
  for (int i = 0; i < 8; ++i) sink.write_packet(packet_of(0));
  Program program(plectrel, "/tmp/port.out", {{"-f", keymap, "--port", slave_path}, false, true});
  FrameReader reader(wait_for_event_node(kDeviceName));
  for (int i = 0; i < 8; ++i) sink.write_packet(packet_of(0));
  drive("port", c, sink, reader, [&] {
    if (const auto status = wait_exit(program, 0ms)) {
      fail("port: plectrel stopped with status " + std::to_string(*status) + ": " +
           first_lines_after_startup_line(read_file(program.output_path)));
    }
  });
  program.process.send(SIGTERM);
  if (!wait_exit(program, 10s)) program.process.kill();
}

// ---- a reader of the keyboard ----

// The kernel console turns the virtual device's keys into characters with its own default
// keymap, as it does for any keyboard; a program reading /dev/tty1 in raw mode receives them.
// This judges the output by what a reader gets, not by the events.
class ConsoleReader {
 public:
  ConsoleReader() {
    fd_ = ::open("/dev/tty1", O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(fd_ >= 0, "open /dev/tty1");
    termios settings{};
    check(::tcgetattr(fd_, &settings) == 0, "tcgetattr /dev/tty1");
    ::cfmakeraw(&settings);
    check(::tcsetattr(fd_, TCSANOW, &settings) == 0, "tcsetattr /dev/tty1");
    ::tcflush(fd_, TCIFLUSH);
  }
  ~ConsoleReader() { ::close(fd_); }
  ConsoleReader(const ConsoleReader&) = delete;
  ConsoleReader& operator=(const ConsoleReader&) = delete;

  // What arrived within `limit`, once `count` bytes are in or the time is up.
  std::string read(std::size_t count, std::chrono::milliseconds limit) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (text.size() < count && std::chrono::steady_clock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char buffer[64];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int fd_ = -1;
};

void run_console_reader(const std::string& plectrel) {
  const std::string keymap = "/tmp/hello.ini";
  const std::string hello = "Hello, world";
  std::ofstream(keymap) << "0 0L00 = \"" << hello << "\"\n";
  ConsoleReader console;  // open before the keys come: the console keeps none for a closed tty
  // The paper tape beside the typing: read below while plectrel still runs, as "tail -f" would.
  const std::string tape = "/tmp/console.tape";
  Program program(plectrel, "/tmp/console.out",
                  {{"-f", keymap, "--replay", "-", "--tape", tape}, true, true});
  wait_for_event_node(kDeviceName);
  if (!wait_for([] { return console_takes_device(kDeviceName); }, 10s)) {
    fail("the console's keyboard handler did not take the device");
  }
  ByteSink sink(program.process.in_pipe(), program.process.in_pipe());
  sink.put(0, 2);
  sink.tap(0x04);
  const std::string received = console.read(hello.size(), 10s);
  std::string taped;
  wait_for([&] { return (taped = read_file(tape)).ends_with('\n'); }, 10s);
  program.process.close_in_pipe();
  if (!wait_exit(program, 10s)) program.process.kill();
  std::string shown;
  for (const char c : received) {
    if (c >= 0x20 && c < 0x7F) {
      shown += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
      shown += code;
    }
  }
  say("CONSOLE " + shown);
  for (std::size_t start = 0, end; (end = taped.find('\n', start)) != std::string::npos;
       start = end + 1) {
    say("TAPE " + taped.substr(start, end - start));
  }
}

// ---- a real UART ----

// The guest's second 16550 (/dev/ttyS1) is wired to a program on the host (uart_host.py) that
// plays the keyboard at 2400 baud: it streams a packet over and over, as the keyboard does
// whatever its state, and takes its orders from what the guest writes on the same line:
//   STREAM <hex>   the packet to stream from now on (after the one being sent)
//   ONCE <hex>     bytes sent once, between two packets, before the stream goes on
//   QUIET          stop sending at once (mid-packet, maybe); the line stays as it is, so
//                  nothing but silence reaches the guest
// No hang-up reaches the guest when the host goes quiet: this is the silence of a keyboard
// pulled out of a port with no carrier line.
class UartKeyboard {
 public:
  explicit UartKeyboard(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    check(fd_ >= 0, "open " + path);
    // Raw at the keyboard's speed from the start: no byte it sends before plectrel opens the
    // port is echoed back or taken for a line editing character.
    termios settings{};
    check(::tcgetattr(fd_, &settings) == 0, "tcgetattr " + path);
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    check(::cfsetispeed(&settings, B2400) == 0 && ::cfsetospeed(&settings, B2400) == 0,
          "cfsetspeed");
    check(::tcsetattr(fd_, TCSANOW, &settings) == 0, "tcsetattr " + path);
  }
  ~UartKeyboard() { ::close(fd_); }
  UartKeyboard(const UartKeyboard&) = delete;
  UartKeyboard& operator=(const UartKeyboard&) = delete;

  void stream(ChordCode code) { order("STREAM " + hex(packet_of(code))); }
  void once(const std::string& bytes) { order("ONCE " + hex(bytes)); }
  void tap(ChordCode code) {
    const Packet press = packet_of(code);
    const Packet release = packet_of(0);
    std::string bytes;
    for (const Packet& packet : {press, press, release, release}) {
      bytes.append(packet.begin(), packet.end());
    }
    once(bytes);
  }
  void quiet() { order("QUIET"); }

 private:
  template <typename Bytes>
  static std::string hex(const Bytes& bytes) {
    std::string text;
    for (const auto byte : bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x",
                    static_cast<unsigned>(static_cast<std::uint8_t>(byte)));
      text += two;
    }
    return text;
  }

  void order(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      check(wrote > 0, "write to the UART");
      done += static_cast<std::size_t>(wrote);
    }
    check(::tcdrain(fd_) == 0, "tcdrain");
  }

  int fd_ = -1;
};

std::size_t count_frames(const std::vector<std::string>& frames, const std::string& frame) {
  return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), frame));
}

// plectrel on /dev/ttyS1, through the kernel's tty layer and 8250 driver, at 2400 baud: the probe
// with noise in front of it, typing with noise between packets, a key held and a chord down when
// the keyboard falls silent (let go of within a second, the chord never typed), and typing again
// when it sends again.
void run_uart(const std::string& plectrel) {
  const std::string port = "/dev/ttyS1";
  const std::string keymap = "/tmp/uart.ini";
  std::ofstream(keymap) << "0 L000 = ENTER+\n0 0L00 = \"a\"\n0 0M00 = \"b\"\n" << kFramingKeymap;
  check(::chown(port.c_str(), kUserId, kInputGroup) == 0, "chown " + port);
  UartKeyboard keyboard(port);
  // Noise at open: a stray start byte and a partial packet in front of the stream.
  keyboard.once(std::string("\x33\x04\x80", 3));
  keyboard.stream(0);
  std::this_thread::sleep_for(200ms);
  Program program(plectrel, "/tmp/uart.out", {{"-f", keymap, "--port", port}, false, true});
  FrameReader reader(wait_for_event_node(kDeviceName));
  bool synced = false;
  for (int attempt = 0; attempt < 30 && !synced; ++attempt) {
    if (const auto status = wait_exit(program, 0ms)) {
      fail("uart: plectrel stopped with status " + std::to_string(*status) + ": " +
           first_lines_after_startup_line(read_file(program.output_path)));
    }
    keyboard.tap(kSyncChord);
    synced = reader.wait_for_frame("KEY_F24 0", 500ms);
  }
  if (!synced) {
    fail("uart: plectrel typed nothing: " +
         first_lines_after_startup_line(read_file(program.output_path)));
  }
  say("UART probe and typing ok");

  // Noise between packets: a start byte (cuts a packet short) and a continuation byte.
  keyboard.once(std::string("\x12\x9f", 2));
  keyboard.tap(0x08);
  if (!reader.wait_for_frame("KEY_B 0", 5s)) fail("uart: b after noise was not typed");
  keyboard.once(std::string("\x80\x05\x81", 3));
  keyboard.tap(0x08);
  if (!wait_for([&] { return count_frames(reader.frames(), "KEY_B 0") == 2; }, 5s)) {
    fail("uart: the second b after noise was not typed");
  }
  if (count_frames(reader.frames(), "KEY_B 1") != 2) fail("uart: noise typed a b of its own");
  say("UART noise ok");

  // Enter held (ENTER+), then "a" pressed and held when the keyboard falls silent.
  keyboard.tap(0x01);
  if (!reader.wait_for_frame("KEY_ENTER 1", 5s)) fail("uart: Enter was not pressed");
  keyboard.stream(0x04);
  std::this_thread::sleep_for(300ms);
  keyboard.quiet();
  const auto quiet_since = std::chrono::steady_clock::now();
  if (!reader.wait_for_frame("KEY_ENTER 0", 3s))
    fail("uart: Enter was not let go of at the silence");
  const auto released_after = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - quiet_since);
  if (released_after > 1000ms) {
    fail("uart: Enter let go of " + std::to_string(released_after.count()) +
         " ms after the silence");
  }
  std::this_thread::sleep_for(1500ms);  // silent on: nothing more happens
  say("UART silence ok");

  // Back, with the buttons up: the chord that was down is not typed, and typing resumes.
  keyboard.stream(0);
  std::this_thread::sleep_for(300ms);
  keyboard.tap(0x08);
  if (!wait_for([&] { return count_frames(reader.frames(), "KEY_B 0") == 3; }, 5s)) {
    fail("uart: b after the silence was not typed");
  }
  const auto frames = reader.frames();
  if (count_frames(frames, "KEY_A 1") != 0) fail("uart: the chord down at the silence was typed");
  if (count_frames(frames, "KEY_ENTER 0") != 1) fail("uart: Enter was let go of more than once");
  say("UART resume ok");

  program.process.send(SIGTERM);
  const auto status = wait_exit(program, 10s);
  if (!status) program.process.kill();
  keyboard.quiet();
  const std::string output = read_file(program.output_path);
  for (const std::string& line :
       {"Plectrel on " + port + " went silent", "Plectrel on " + port + " is sending again"}) {
    if (output.find(line + "\n") == std::string::npos) {
      fail("uart: plectrel did not say \"" + line +
           "\": " + first_lines_after_startup_line(output));
    }
  }
  say("UART messages ok, exit " + (status ? std::to_string(*status) : std::string("none")));
}

void run_all(const std::string& plectrel, const std::string& case_path) {
  mount_filesystems();
  const Case c = read_case(case_path);
  const std::string keymap = "/tmp/keymap.ini";
  std::ofstream(keymap) << c.keymap << kFramingKeymap;

  load_module("evdev");
  check_refusal("missing-module", plectrel, keymap, true, "uinput kernel module is not loaded");
  load_module("uinput");
  check(wait_for([] { return std::filesystem::exists("/dev/uinput"); }, 10s), "/dev/uinput");
  check(::chmod("/dev/uinput", 0600) == 0, "chmod /dev/uinput");
  check_refusal("permission", plectrel, keymap, false, "may not create input devices");
  give_input_group("/dev/uinput");
  // The virtual keyboard is created before the layout is chosen: a layout that cannot be had
  // (this system has no XKB data) still stops the start, and the keyboard goes with it.
  check_refusal("layout", plectrel, keymap, true, "cannot set up XKB to read keyboard layouts",
                {"--layout", "de"});
  if (event_node_named(kDeviceName, "")) fail("CHECK layout: the virtual keyboard was left behind");

  LedKeyboard keyboard;
  keyboard.type_numlock();
  keyboard.wait_numlock(true, "the console did not switch NumLock on");
  say("NUMLOCK on before start");

  run_replay(plectrel, keymap, c, keyboard);
  run_port(plectrel, keymap, c);
  run_console_reader(plectrel);
  run_uart(plectrel);
  for (const std::string mode : {"replay", "port"}) {
    say("PLECTREL-OUTPUT " + mode + " " +
        first_lines_after_startup_line(read_file("/tmp/" + mode + ".out")));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string plectrel = argc > 1 ? argv[1] : "/bin/plectrel";
  const std::string case_path = argc > 2 ? argv[2] : "/vm.case";
  return plectrel::vm::run_as_init([&] { run_all(plectrel, case_path); });
}
