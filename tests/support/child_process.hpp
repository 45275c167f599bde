#pragma once
// A program of the test started as a child process: the one way the tests start programs (the
// driver, the simulator, Wine and the Windows programs under it, xmllint). The test says what
// the program gets (arguments, environment, working directory) and where its standard streams
// go: files, pipes the test writes and reads, or a pseudo-terminal that is the program's
// controlling terminal, as in a user's terminal window. The child gets no descriptor of the test
// beyond those, so a pseudo-terminal or pipe end the test holds is never kept open behind its
// back. Every wait is bounded, and a program still running when its ChildProcess goes (a test
// that failed half-way) is killed and reaped, so that no test leaves a process behind.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace plectrel::testing {

// Long enough for a loaded machine; a program that works answers within a second or two.
inline constexpr std::chrono::seconds kPatience{30};

// Polls `done` every 10 ms until it holds or `limit` has passed; true when it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Which of the program's standard streams are on its pseudo-terminal.
enum class OnTerminal {
  None,             // no terminal: the program has none of its own
  OutputAndErrors,  // standard output and error; standard input as the Launch says
  AllStreams,       // input, output and error, as in a terminal window
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // "NAME=value", the whole environment; the test's own when absent (environment_with() gives
  // the test's own with some variables changed).
  std::optional<std::vector<std::string>> environment;
  std::string directory;                 // working directory; the test's own when empty
  std::string stdin_path = "/dev/null";  // empty: a pipe instead (ChildProcess::in_pipe())
  // Files, created or emptied; an empty path gives a pipe instead (ChildProcess::out_pipe()).
  std::string stdout_path;
  std::string stderr_path;
  // Standard error goes where standard output goes, its messages in order with the output (then
  // stderr_path plays no part).
  bool errors_with_output = false;
  // A pseudo-terminal made for the program, its controlling terminal in a session of its own;
  // the streams named go there, and the paths above play no part for them.
  OnTerminal terminal = OnTerminal::None;
  // Who the program runs as, when not as the test (which may run as root): its user, its
  // group, and its only supplementary groups.
  struct Identity {
    uid_t user = 0;
    gid_t group = 0;
    std::vector<gid_t> groups;
  };
  std::optional<Identity> identity{};
};

// A Launch of `program` with `args`: standard input from /dev/null, output and errors on pipes.
inline Launch launch_of(const std::string& program, const std::vector<std::string>& args) {
  Launch launch;
  launch.argv.push_back(program);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  return launch;
}

// The test's own environment with each of `changes` ("NAME=value") set over it.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> environment;
  const auto name_of = [](const std::string& variable) {
    return variable.substr(0, variable.find('='));
  };
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string name = name_of(*variable);
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const std::string& change) { return name_of(change) == name; })) {
      environment.emplace_back(*variable);
    }
  }
  environment.insert(environment.end(), changes.begin(), changes.end());
  return environment;
}

// `program` with `args` on a terminal of its own, as in a user's window: its output and errors
// there, its input from /dev/null; its environment the test's with `changes` ("NAME=value").
inline Launch terminal_launch_of(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& changes = {}) {
  Launch launch = launch_of(program, args);
  launch.terminal = OnTerminal::OutputAndErrors;
  if (!changes.empty()) launch.environment = environment_with(changes);
  return launch;
}

// The readable side of what a program writes.
enum class Channel {
  Out,       // standard output on a pipe
  Err,       // standard error on a pipe
  Terminal,  // the pseudo-terminal, with its CR LF line ends turned back into LF
};

// Whether a wait for the program's end reads its output meanwhile.
enum class WhileWaiting {
  ReadOutput,   // so that it never waits for the test on a full pipe
  LeaveOutput,  // the pipes fill up as they would with nobody reading (tests of exactly that)
};

// A program run to its end.
struct Finished {
  int status = -1;  // its exit status; -1 when a signal ended it or it was still running
  std::string out;  // what it wrote to standard output (the pipe or the file)
  std::string err;  // ... and to standard error
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ChildProcess(const Launch& launch)
      : stdout_path_(launch.stdout_path),
        stderr_path_(launch.errors_with_output ? "" : launch.stderr_path) {
    // Everything the child needs is prepared here: between fork and exec only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv;
    for (const auto& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (launch.environment) {
      for (const auto& var : *launch.environment) envp.push_back(const_cast<char*>(var.c_str()));
      envp.push_back(nullptr);
    }
    char* const* environment = launch.environment ? envp.data() : environ;
    const bool on_terminal = launch.terminal != OnTerminal::None;
    const bool in_on_terminal = launch.terminal == OnTerminal::AllStreams;
    const bool in_pipe = !in_on_terminal && launch.stdin_path.empty();
    const bool out_pipe = !on_terminal && launch.stdout_path.empty();
    const bool err_pipe = !on_terminal && launch.stderr_path.empty() && !launch.errors_with_output;
    if (on_terminal) {
      stdout_path_.clear();
      stderr_path_.clear();
    }
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // What is open so far, when the start fails half-way (the destructor does not run then).
    const auto fail_closing = [&](const char* what) {
      const int error = errno;
      for (int* ends : {in, out, err}) {
        close_descriptor(ends[0]);
        close_descriptor(ends[1]);
      }
      close_descriptor(terminal_);
      errno = error;
      fail(what);
    };
    if ((in_pipe && ::pipe2(in, O_CLOEXEC) != 0) || (out_pipe && ::pipe2(out, O_CLOEXEC) != 0) ||
        (err_pipe && ::pipe2(err, O_CLOEXEC) != 0)) {
      fail_closing("pipe2");
    }
    char terminal_name[128] = {};
    if (on_terminal && !open_terminal(terminal_name, sizeof terminal_name)) {
      fail_closing("pseudo-terminal");
    }
    pid_ = ::fork();
    if (pid_ < 0) fail_closing("fork");
    if (pid_ == 0) {
      int terminal = -1;
      if (on_terminal) {
        // A session of its own, whose first terminal opened becomes its controlling terminal.
        if (::setsid() < 0) ::_exit(127);
        terminal = ::open(terminal_name, O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(127);
      }
      const int in_fd = in_on_terminal ? terminal
                        : in_pipe      ? in[0]
                                       : ::open(launch.stdin_path.c_str(), O_RDONLY);
      const int out_fd = on_terminal ? terminal
                         : out_pipe  ? out[1]
                                     : open_output(launch.stdout_path);
      const int err_fd = on_terminal                 ? terminal
                         : launch.errors_with_output ? out_fd
                         : err_pipe                  ? err[1]
                                                     : open_output(launch.stderr_path);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
          ::dup2(err_fd, 2) < 0 ||
          (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) ||
          (launch.identity && !become(*launch.identity))) {
        ::_exit(127);
      }
      ::close_range(3, ~0u, 0);
      ::execve(argv[0], argv.data(), environment);
      ::_exit(127);
    }
    if (in[0] >= 0) ::close(in[0]);
    if (out[1] >= 0) ::close(out[1]);
    if (err[1] >= 0) ::close(err[1]);
    in_pipe_ = in[1];
    out_.descriptor = out[0];
    err_.descriptor = err[0];
    input_on_terminal_ = in_on_terminal;
    // A program in a terminal writes on its own time, as to a user's window: a thread takes
    // what it writes at once, so that it never waits for the test.
    if (terminal_ >= 0) terminal_reader_ = std::thread([this] { read_terminal(); });
  }

  ~ChildProcess() {
    close_descriptor(in_pipe_);
    kill();
    close_descriptor(out_.descriptor);
    close_descriptor(err_.descriptor);
    hang_up();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The write end of the input pipe, -1 where input comes from a file or the terminal. Closing
  // it ends the program's input.
  int in_pipe() const { return in_pipe_; }
  void close_in_pipe() { close_descriptor(in_pipe_); }

  // Writes all of `bytes` to the program's input: its pipe, or its terminal when standard input
  // is there.
  void write_input(const std::string& bytes) {
    const int descriptor = input_on_terminal_ ? terminal_ : in_pipe_;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t got = ::write(descriptor, bytes.data() + written, bytes.size() - written);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) fail("write to the program's input");
      written += static_cast<std::size_t>(got);
    }
  }

  // The read ends of the output pipes, -1 where the output goes to a file or the terminal. A
  // test may read one itself, or close it (the program then writes to a pipe nobody reads).
  int out_pipe() const { return out_.descriptor; }
  int err_pipe() const { return err_.descriptor; }
  void close_out_pipe() { close_descriptor(out_.descriptor); }
  void close_err_pipe() { close_descriptor(err_.descriptor); }

  // Closes the test's side of the terminal, as when a terminal window is closed: the program's
  // terminal hangs up (SIGHUP).
  void hang_up() {
    if (terminal_ < 0) return;
    // The reader holds the terminal while it reads: it must have let go before the close, or
    // the terminal would not hang up.
    stop_reading_ = true;
    if (terminal_reader_.joinable()) terminal_reader_.join();
    close_descriptor(terminal_);
  }

  void send(int signal_number) {
    if (!wait_status_) ::kill(pid_, signal_number);
  }

  // Whether the program has ended (reaping it if so); does not wait.
  bool ended() { return reaped(WNOHANG); }

  // The exit status once the program has ended within `limit`, or 128 + the signal that ended
  // it; nothing while it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = kPatience,
                                   WhileWaiting reading = WhileWaiting::ReadOutput) {
    const auto deadline = Clock::now() + limit;
    if (reading == WhileWaiting::LeaveOutput) {
      wait_until([this] { return ended(); }, limit);
      return status_or_signal();
    }
    while (!ended()) {
      if (Clock::now() >= deadline) return std::nullopt;
      if (!read_output(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no pipe left to read
      }
    }
    // What the program left in the pipes before it ended.
    while (read_output(Clock::now() + std::chrono::seconds(1))) {
    }
    // The terminal ends with the program's output, unless something it started holds it still.
    if (terminal_ >= 0)
      wait_until([this] { return terminal_read_.load(); }, std::chrono::seconds(1));
    return status_or_signal();
  }

  // Sends `signal_number`, then waits for the program's end as wait_for_exit does.
  std::optional<int> stop_with(int signal_number, std::chrono::milliseconds limit = kPatience) {
    send(signal_number);
    return wait_for_exit(limit);
  }

  // Waits for the program's end; its status and everything it wrote.
  Finished finish(std::chrono::milliseconds limit = kPatience) {
    wait_for_exit(limit);
    Finished finished;
    finished.status = exit_status().value_or(-1);
    finished.out = stdout_path_.empty() ? text(Channel::Out) : file_text(stdout_path_);
    finished.err = stderr_path_.empty() ? text(Channel::Err) : file_text(stderr_path_);
    return finished;
  }

  // Of an ended program: its exit status when it exited, nothing when a signal ended it.
  std::optional<int> exit_status() const {
    if (!wait_status_ || !WIFEXITED(*wait_status_)) return std::nullopt;
    return WEXITSTATUS(*wait_status_);
  }

  std::optional<int> status_or_signal() const {
    if (!wait_status_) return std::nullopt;
    if (WIFEXITED(*wait_status_)) return WEXITSTATUS(*wait_status_);
    return 128 + WTERMSIG(*wait_status_);
  }

  void kill() {
    if (wait_status_ || pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    reaped(0);
  }

  // Reads the output until `text` comes after what the previous wait for text on `channel`
  // found; false when `limit` passes first or the output ends without it.
  bool wait_for_text(Channel channel, const std::string& text,
                     std::chrono::milliseconds limit = kPatience) {
    Stream& stream = stream_of(channel);
    std::size_t found = std::string::npos;
    const bool seen = read_until(
        channel,
        [&] {
          found = stream.text.find(text, stream.searched_from);
          return found != std::string::npos;
        },
        limit);
    if (seen) {
      std::lock_guard<std::mutex> lock(terminal_mutex_);
      stream.searched_from = found + text.size();
    }
    return seen;
  }

  // Reads the output until `line` has been written on `channel` `count` times in all.
  bool wait_for_line(Channel channel, const std::string& line, int count = 1,
                     std::chrono::milliseconds limit = kPatience) {
    const Stream& stream = stream_of(channel);
    return read_until(
        channel,
        [&] { return std::count(stream.lines.begin(), stream.lines.end(), line) >= count; }, limit);
  }

  // Everything read from `channel` so far, and its complete lines.
  std::string text(Channel channel) const {
    std::lock_guard<std::mutex> lock(terminal_mutex_);
    return stream_of(channel).text;
  }
  std::vector<std::string> lines(Channel channel) const {
    std::lock_guard<std::mutex> lock(terminal_mutex_);
    return stream_of(channel).lines;
  }

  // Nanoseconds of CPU time the program has used so far.
  long long cpu_time_ns() const {
    clockid_t clock;
    timespec used{};
    if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
      fail("process CPU clock");
    }
    return used.tv_sec * 1'000'000'000LL + used.tv_nsec;
  }

  // The targets of the program's open descriptors (for "was the port closed?").
  std::vector<std::string> open_files() const {
    std::vector<std::string> targets;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ignored)) {
      targets.push_back(std::filesystem::read_symlink(entry.path(), ignored).string());
    }
    return targets;
  }

 private:
  struct Stream {
    int descriptor = -1;
    std::string text;
    std::string partial;  // of the line being written
    std::vector<std::string> lines;
    std::size_t searched_from = 0;  // where the next wait for text starts looking
  };

  [[noreturn]] static void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
  }

  // In the child: the groups first, while it may still change them.
  static bool become(const Launch::Identity& identity) {
    return ::setgroups(identity.groups.size(), identity.groups.data()) == 0 &&
           ::setgid(identity.group) == 0 && ::setuid(identity.user) == 0;
  }

  static int open_output(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  static std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void close_descriptor(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
  }

  static void append(Stream& stream, const char* bytes, std::size_t size) {
    stream.text.append(bytes, size);
    stream.partial.append(bytes, size);
    for (std::size_t end; (end = stream.partial.find('\n')) != std::string::npos;) {
      stream.lines.push_back(stream.partial.substr(0, end));
      stream.partial.erase(0, end + 1);
    }
  }

  // The test's side of a new pseudo-terminal, and the name of the program's side.
  bool open_terminal(char* name, std::size_t size) {
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    return terminal_ >= 0 && ::grantpt(terminal_) == 0 && ::unlockpt(terminal_) == 0 &&
           ::ptsname_r(terminal_, name, size) == 0;
  }

  const Stream& stream_of(Channel channel) const {
    return channel == Channel::Out ? out_ : channel == Channel::Err ? err_ : terminal_text_;
  }
  Stream& stream_of(Channel channel) {
    return channel == Channel::Out ? out_ : channel == Channel::Err ? err_ : terminal_text_;
  }

  // Reads until `done` holds (asked with the text locked), `limit` passes or `channel` ends.
  bool read_until(Channel channel, const std::function<bool()>& done,
                  std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    if (channel == Channel::Terminal) {
      return wait_until(
          [&] {
            std::lock_guard<std::mutex> lock(terminal_mutex_);
            return done();
          },
          limit);
    }
    for (;;) {
      if (done()) return true;
      if (stream_of(channel).descriptor < 0 || !read_output(deadline)) return done();
    }
  }

  // Reads what the program has written to its pipes, waiting at most until `deadline`. False at
  // the deadline or when no pipe is left to read.
  bool read_output(Clock::time_point deadline) {
    pollfd watched[2] = {{out_.descriptor, POLLIN, 0}, {err_.descriptor, POLLIN, 0}};
    if (watched[0].fd < 0 && watched[1].fd < 0) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
    if (ready <= 0) return ready < 0 && errno == EINTR;
    if (watched[0].revents != 0) read_pipe(out_);
    if (watched[1].revents != 0) read_pipe(err_);
    return true;
  }

  static void read_pipe(Stream& stream) {
    char chunk[4096];
    const ssize_t got = ::read(stream.descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) return;
    if (got <= 0) {
      close_descriptor(stream.descriptor);
      return;
    }
    append(stream, chunk, static_cast<std::size_t>(got));
  }

  // Until the terminal hangs up: when the program and all it started have closed it, or the
  // test has.
  void read_terminal() {
    char chunk[4096];
    while (!stop_reading_) {
      pollfd ready{terminal_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, 20);
      if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
      const ssize_t got = polled < 0 ? -1 : ::read(terminal_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      std::string kept(chunk, static_cast<std::size_t>(got));
      kept.erase(std::remove(kept.begin(), kept.end(), '\r'), kept.end());
      std::lock_guard<std::mutex> lock(terminal_mutex_);
      append(terminal_text_, kept.data(), kept.size());
    }
    terminal_read_ = true;
  }

  bool reaped(int options) {
    if (wait_status_) return true;
    int raw = 0;
    pid_t done;
    do {
      done = ::waitpid(pid_, &raw, options);
    } while (done < 0 && errno == EINTR);
    if (done != pid_) return false;
    wait_status_ = raw;
    return true;
  }

  pid_t pid_ = -1;
  std::optional<int> wait_status_;
  std::string stdout_path_;
  std::string stderr_path_;
  int in_pipe_ = -1;
  Stream out_;
  Stream err_;
  int terminal_ = -1;  // the test's side of the program's pseudo-terminal
  bool input_on_terminal_ = false;
  Stream terminal_text_;
  std::thread terminal_reader_;
  std::atomic<bool> stop_reading_{false};
  std::atomic<bool> terminal_read_{false};  // to its end
  mutable std::mutex terminal_mutex_;
};

// Runs the program of `launch` to its end; a run under the sanitizers or Valgrind is slow, but a
// hung program fails its test.
inline Finished run_to_end(const Launch& launch,
                           std::chrono::milliseconds limit = std::chrono::minutes(5)) {
  ChildProcess program(launch);
  return program.finish(limit);
}

// `program` with `args` run to its end, its input from `input_path`.
inline Finished run_to_end(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input_path = "/dev/null") {
  Launch launch = launch_of(program, args);
  launch.stdin_path = input_path;
  return run_to_end(launch);
}

}  // namespace plectrel::testing
