// plectrel.exe on a real implementation of the Windows API: under Wine it finds the device on
// COM1 (a pseudo-terminal fed by the test), and types through keybd_event and mouse_event. A
// recorder with low-level keyboard and mouse hooks prints what reached the system; that must be
// exactly what the native build's trace output prints for the same keymap and stream.
//
// One Wine prefix serves the whole run; every test ends the Wine session, so each starts with
// a fresh desktop. Every wait has a limit: a test that does not get what it waits for fails
// with what it got so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "recognizer/packet.hpp"
#include "support/banner.hpp"
#include "support/case_file.hpp"
#include "support/child_process.hpp"
#include "support/driver.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"
#include "wine_prefix.hpp"

namespace plectrel {
namespace {

using std::chrono::seconds;
using testing::ChildProcess;
using testing::lines_of;
using testing::PseudoTerminal;
using testing::read_file;
using testing::side_by_side;
using testing::TempDir;
using testing::wait_until;
using testing::WinePrefix;

// Long enough for a loaded machine; a test that gets what it waits for never waits this long.
constexpr seconds kWaitLimit{60};

constexpr std::string_view kNotDetectedTitle = "Plectrel not detected";

// The prefix and its folder, made once, the first time a test needs them.
WinePrefix& wine() {
  struct Session {
    TempDir folder;
    WinePrefix prefix{folder.file("")};
  };
  static Session session;
  return session.prefix;
}

std::string packets(ChordCode code, int count) {
  const Packet packet = encode_packet(code, MouseMode::Off, 0, 0);
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.append(packet.begin(), packet.end());
  return bytes;
}

// Tapping a chord: no button, the chord for two packets, no button again.
std::string tap(ChordCode code) {
  return packets(0, 1) + packets(code, 2) + packets(0, 1);
}

// The 20 bytes the driver's probe reads before it handles them like the rest: four packets with
// no button down.
std::string probe_bytes() {
  return packets(0, 4);
}

// Every case ends by typing F24 with a chord of its own, whatever the NUM latch, so the test
// knows when the driver has handled the whole stream. The idle packets before it end a partial
// packet or a chord that the case left behind the same way on both builds.
constexpr ChordCode kSentinelChord = 0x1CFF;  // FUNC+CTRL+ALT RRRR
constexpr std::string_view kSentinelKeymap =
    "FUNC+CTRL+ALT RRRR = F24\n"
    "NUM+FUNC+CTRL+ALT RRRR = F24\n";
std::string sentinel_stream() {
  return packets(0, 5) + tap(kSentinelChord);
}

std::string without_carriage_returns(std::string text) {
  std::erase(text, '\r');
  return text;
}

bool is_trace_event(const std::string& line) {
  return line.starts_with("key ") || line.starts_with("unicode ") || line.starts_with("mouse ");
}

// What the native build prints in trace mode: the synthesized events, and what the console shows
// on Windows: the banner, then the keymap messages that the native build prints on standard
// error after its start-up line.
struct NativeTrace {
  std::vector<std::string> events;
  std::vector<std::string> console;
  std::vector<std::string> notes;  // "plectrel: ..." after the keymap's messages
};

NativeTrace native_trace(const std::string& keymap, const std::string& stream) {
  const auto run = testing::run_driver({"-f", keymap, "--replay", stream, "--output", "trace"});
  EXPECT_EQ(run.status, 0) << run.err;
  NativeTrace trace;
  trace.console = lines_of(std::string(testing::kBanner) + testing::after_startup_line(run.err));
  // The notes after the keymap's messages ("plectrel: PATH: ...") go to standard error on
  // Windows too, where the console shows the banner and the messages on standard output.
  const auto is_note = [](const std::string& line) { return line.starts_with("plectrel: "); };
  std::copy_if(trace.console.begin(), trace.console.end(), std::back_inserter(trace.notes),
               is_note);
  std::erase_if(trace.console, is_note);
  for (const auto& line : lines_of(run.out)) {
    if (is_trace_event(line)) trace.events.push_back(line);
  }
  return trace;
}

// A Windows program of the test (or plectrel.exe) running under Wine.
class WindowsProgram {
 public:
  WindowsProgram(const std::vector<std::string>& args, const TempDir& dir, const std::string& name)
      : stem_(dir.file(name)), process_(wine().wine_launch(args, dir.file(""), stem_)) {}

  std::string out() const { return without_carriage_returns(read_file(stem_ + ".out")); }
  std::string err() const { return without_carriage_returns(read_file(stem_ + ".err")); }
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = kWaitLimit) {
    return process_.wait_for_exit(limit);
  }
  // The process that runs the program: wine replaces itself with the program's loader.
  pid_t pid() const { return process_.pid(); }

 private:
  std::string stem_;
  ChildProcess process_;
};

// The recorder: every key and mouse event that reaches the system, one trace-like line each.
class Recorder {
 public:
  explicit Recorder(const TempDir& dir) : program_({PLECTREL_RECORDER}, dir, "recorder") {
    ready_ = wait_until([this] { return !lines().empty(); }, kWaitLimit);
    if (ready_) std::istringstream(lines().front()) >> word_ >> width_ >> height_ >> x_ >> y_;
  }

  bool ready() const { return ready_ && word_ == "ready"; }

  std::vector<std::string> events() const {
    auto all = lines();
    if (!all.empty()) all.erase(all.begin());  // the ready line
    return all;
  }

  bool wait_for_events(std::size_t count) const {
    return wait_until([&] { return events().size() >= count; }, kWaitLimit);
  }

  // Motion is measured from pointer positions, so the pointer must stay on the screen for the
  // whole of `events`.
  bool pointer_stays_on_screen(const std::vector<std::string>& events) const {
    long x = x_, y = y_;
    for (const auto& line : events) {
      long dx = 0, dy = 0;
      if (std::sscanf(line.c_str(), "mouse move %ld %ld", &dx, &dy) != 2) continue;
      x += dx;
      y += dy;
      if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    }
    return true;
  }

  std::string err() const { return program_.err(); }

 private:
  std::vector<std::string> lines() const { return lines_of(program_.out()); }

  WindowsProgram program_;
  bool ready_ = false;
  std::string word_;
  long width_ = 0, height_ = 0, x_ = 0, y_ = 0;
};

// Starts plectrel.exe with `args`.
std::unique_ptr<WindowsProgram> start_driver(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), PLECTREL_WINDOWS_EXECUTABLE);
  return std::make_unique<WindowsProgram>(args, dir, "driver");
}

class WineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const int port : WinePrefix::kPorts) wine().point_port(port, "");
  }
  void TearDown() override {
    recorder_.reset();
    com1_.reset();
    wine().end_session();
  }

  // The device on COM1 has tapped L, which the keymap binds to Enter held down (with
  // `more_keymap` after it), and the recorder takes the session's key events: the program a test
  // starts next presses Enter and holds it until something makes it let go.
  void hold_enter_on_com1(const std::string& more_keymap = "") {
    dir_.write("keymap.ini", "0 L000 = ENTER+\n" + more_keymap);
    com1_.emplace();
    com1_->write(probe_bytes() + tap(0x01));
    wine().point_port(1, com1_->path());
    recorder_.emplace(dir_);
    ASSERT_TRUE(recorder_->ready()) << recorder_->err();
  }

  // Once the session has ended: Enter was pressed and let go of, and nothing else was typed.
  void expect_enter_pressed_then_released() {
    EXPECT_TRUE(recorder_->wait_for_events(2));
    wine().end_session();
    EXPECT_EQ(recorder_->events(),
              (std::vector<std::string>{"key down 0x0d 0x1c", "key up 0x0d 0x1c"}));
  }

  TempDir dir_;
  std::optional<PseudoTerminal> com1_;  // set by hold_enter_on_com1
  std::optional<Recorder> recorder_;
};

// --- The same events as the trace, case by case ---

class WineCase : public WineTest, public ::testing::WithParamInterface<std::filesystem::path> {};

TEST_P(WineCase, SystemReceivesExactlyTheEventsTheTracePrints) {
  const testing::CaseFile c = testing::read_case_file(GetParam());
  const std::string stream = c.stream + sentinel_stream();
  dir_.write("keymap.ini", c.keymap + std::string(kSentinelKeymap));
  dir_.write("stream.bin", stream);
  const NativeTrace expected = native_trace(dir_.file("keymap.ini"), dir_.file("stream.bin"));
  ASSERT_GE(expected.events.size(), 2u);
  ASSERT_TRUE(expected.events.back().starts_with("key up 0x87")) << "the sentinel chord typed "
                                                                    "nothing";

  PseudoTerminal com1;
  com1.write(probe_bytes() + stream);
  wine().point_port(1, com1.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  ASSERT_TRUE(recorder.pointer_stays_on_screen(expected.events))
      << "this case moves the pointer off the screen, where motion cannot be measured";
  auto driver = start_driver({"-f", "keymap.ini"}, dir_);

  const bool all_arrived = recorder.wait_for_events(expected.events.size());
  wine().end_session();
  EXPECT_TRUE(all_arrived) << "driver's errors:\n" << driver->err();
  EXPECT_EQ(recorder.events(), expected.events) << side_by_side(expected.events, recorder.events());
  EXPECT_EQ(lines_of(driver->out()), expected.console);
  // The driver was given the keymap by its name in the folder, the native build by its path.
  std::string notes;
  for (std::string note : expected.notes) {
    const std::string path = dir_.file("keymap.ini");
    for (std::size_t at; (at = note.find(path)) != std::string::npos;) {
      note.replace(at, path.size(), "keymap.ini");
    }
    notes += note + "\n";
  }
  EXPECT_EQ(driver->err(), notes);
}

std::vector<std::filesystem::path> all_cases() {
  auto cases = testing::case_files_in(std::string(PLECTREL_SOURCE_DIR) + "/tests/wine/cases");
  const auto golden = testing::case_files_in(std::string(PLECTREL_SOURCE_DIR) + "/tests/golden");
  cases.insert(cases.end(), golden.begin(), golden.end());
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, WineCase, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) { return testing::case_test_name(info.param); });

// --- Start-up on Windows ---

constexpr std::string_view kMissingDefaultKeymap =
    "Plectrel Keymap: Error reading default file c:\\plectrel\\plec_defaults.ini !!\n"
    "Check that file exists and try again\n";

TEST_F(WineTest, DefaultKeymapIsReadFromDriveC) {
  {
    auto driver = start_driver({}, dir_);
    EXPECT_EQ(driver->wait_for_exit(), 1);
    EXPECT_TRUE(driver->out().ends_with(kMissingDefaultKeymap)) << driver->out();
  }
  const auto folder = wine().drive_c() / "plectrel";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "plec_defaults.ini") << "0 0L00 = \"a\"\n0 0M00 = \"b\"\n";
  auto driver = start_driver({"--check"}, dir_);
  EXPECT_EQ(driver->wait_for_exit(), 0);
  EXPECT_TRUE(driver->out().ends_with("2 bindings, 0 lines rejected\n")) << driver->out();
  std::filesystem::remove_all(folder);
}

// The trainer on Windows judges the chords of a replay and keeps its progress where Windows
// keeps a program's local state, %LOCALAPPDATA%\\plectrel.
TEST_F(WineTest, TheTrainerKeepsItsProgressUnderLocalAppData) {
  dir_.write("learn.ini",
             "0 L000 = \"t\"\n0 M000 = \"e\"\n0 R000 = \"a\"\n0 0M00 = \"o\"\n0 0L00 = \"i\"\n");
  // e, then i where t is due, then t.
  dir_.write("session.bin", packets(0, 4) + tap(0x02) + tap(0x04) + tap(0x01));
  auto trainer =
      start_driver({"-f", "learn.ini", "--train", "--seed", "1", "--replay", "session.bin"}, dir_);
  EXPECT_EQ(trainer->wait_for_exit(), 0) << trainer->err();
  const std::string out = trainer->out();
  EXPECT_NE(out.find("you pressed 0L00 = i"), std::string::npos) << out;
  EXPECT_NE(out.find("Session: 3 chords, 2 right (67%)"), std::string::npos) << out;
  std::filesystem::path progress;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(wine().drive_c() / "users")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("learn.ini-") && name.ends_with(".progress")) progress = entry.path();
  }
  ASSERT_FALSE(progress.empty()) << out;
  EXPECT_EQ(progress.parent_path().filename(), "plectrel");
  EXPECT_EQ(progress.parent_path().parent_path().filename(), "Local");  // AppData\\Local
  const std::string kept = read_file(progress.string());
  EXPECT_NE(kept.find("\nplectrel-train 1\nunlocked 4\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\nt 2 1 8 1\n"), std::string::npos) << kept;
  std::filesystem::remove(progress);
}

TEST_F(WineTest, FaultyKeymapLinesAreReportedOnTheConsoleAsOnLinux) {
  // Windows line ends, as a keymap written on Windows has them.
  const std::string keymap =
      "shft 0L00 = ENTER\r\n"
      "0 LX00 = ENTER\r\n"
      "0 L00 = ENTER\r\n"
      "0 L000 =ENTER\r\n"
      "0 L000 = \"a\" \"b\"\r\n"
      "0 L000 = 65 66\r\n"
      "0 L000 = entr\r\n"
      "0 L000 = SHIFT +ENTER\r\n"
      "0 0L00 = \"fine\"\r\n";
  dir_.write("faulty.ini", keymap);
  const auto native =
      testing::run_driver({"--check", "--output", "trace", "-f", dir_.file("faulty.ini")});
  ASSERT_EQ(native.status, 1);

  auto driver = start_driver({"--check", "-f", "faulty.ini"}, dir_);
  EXPECT_EQ(driver->wait_for_exit(), 1);
  // The banner, then the same report as on Linux, which named the file by its full path.
  std::string report = native.out;
  const std::string full_path = dir_.file("faulty.ini");
  for (std::size_t at; (at = report.find(full_path)) != std::string::npos;) {
    report.replace(at, full_path.size(), "faulty.ini");
  }
  EXPECT_EQ(driver->out(), std::string(testing::kBanner) + report);
  EXPECT_TRUE(native.out.ends_with("1 binding, 8 lines rejected\n")) << native.out;
}

// "/?" as every Windows program takes it; the help lists the Windows options only.
TEST_F(WineTest, SlashQuestionMarkShowsTheHelpOfWindows) {
  auto driver = start_driver({"/?"}, dir_);
  EXPECT_EQ(driver->wait_for_exit(), 0) << driver->err();
  const std::string help = driver->out();
  EXPECT_NE(help.find("Usage: plectrel"), std::string::npos) << help;
  EXPECT_NE(help.find("--port PATH"), std::string::npos) << help;
  for (const std::string_view linux_only : {"--layout", "--unicode-input", "SIGHUP"}) {
    EXPECT_EQ(help.find(linux_only), std::string::npos) << linux_only << " in\n" << help;
  }
  EXPECT_EQ(driver->err(), "");
}

// --- Files named in any script, in the encodings Windows editors save ---

// C:\users\Δημήτρης: a user's own folder, in a script the ANSI code page (1252) lacks.
constexpr std::string_view kGreekUser =
    "\xce\x94\xce\xb7\xce\xbc\xce\xae\xcf\x84\xcf\x81\xce\xb7\xcf\x82";

class GreekFolderTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    folder_ = wine().drive_c() / "users" / std::string(kGreekUser);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    WineTest::TearDown();
    std::filesystem::remove_all(folder_);
  }

  // Writes `content` to the folder's file `name`, and returns its Windows path.
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(folder_ / name, std::ios::binary) << content;
    return windows_path(name);
  }
  std::string windows_path(const std::string& name) const {
    return "C:\\users\\" + std::string(kGreekUser) + "\\" + name;
  }
  std::string read(const std::string& name) const { return read_file((folder_ / name).string()); }

  std::filesystem::path folder_;
};

// Notepad's "UTF-8 with BOM" and "Unicode" (UTF-16LE), and a plain file: each checks with all
// its bindings and none rejected, and a report names the file as it is named.
TEST_F(GreekFolderTest, KeymapsInAnyEncodingAreChecked) {
  const std::string lines = "# \xce\x94\r\n0 L000 = \"a\"\r\n0 0L00 = \"b\"\r\n0 00L0 = TAB\r\n";
  std::string utf16le = "\xFF\xFE";
  for (const char16_t unit : std::u16string(u"# \u0394\r\n0 L000 = \"a\"\r\n0 0L00 = \"b\"\r\n"
                                            u"0 00L0 = TAB\r\n")) {
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  const std::pair<std::string, std::string> keymaps[] = {
      {"plain.ini", lines},
      {"utf8-bom.ini", "\xEF\xBB\xBF" + lines},
      {"utf16le.ini", utf16le},
  };
  for (const auto& [name, content] : keymaps) {
    SCOPED_TRACE(name);
    auto driver = start_driver({"--check", "-f", write(name, content)}, dir_);
    EXPECT_EQ(driver->wait_for_exit(), 0) << driver->out() << driver->err();
    EXPECT_TRUE(driver->out().ends_with("\n3 bindings, 0 lines rejected\n")) << driver->out();
  }
  auto missing = start_driver({"--check", "-f", windows_path("missing.ini")}, dir_);
  EXPECT_EQ(missing->wait_for_exit(), 1);
  EXPECT_EQ(missing->err(), "Plectrel Keymap: cannot open " + windows_path("missing.ini") +
                                ": No such file or directory\n");
}

// A chart, a replay and a record under the same folder.
TEST_F(GreekFolderTest, ChartReplayAndRecordFilesAreWrittenAndRead) {
  const std::string keymap = write("keys.ini", "0 0L00 = \"a\"\n" + std::string(kSentinelKeymap));
  auto chart = start_driver({"-f", keymap, "--chart", windows_path("chart.svg")}, dir_);
  EXPECT_EQ(chart->wait_for_exit(), 0) << chart->err();
  EXPECT_NE(chart->out().find("Chord chart written to " + windows_path("chart.svg")),
            std::string::npos)
      << chart->out();
  EXPECT_TRUE(read("chart.svg").starts_with("<?xml")) << read("chart.svg").substr(0, 80);

  auto replay = start_driver(
      {"-f", keymap, "--replay", write("stream.bin", tap(0x04)), "--output", "trace"}, dir_);
  EXPECT_EQ(replay->wait_for_exit(), 0) << replay->err();
  EXPECT_NE(replay->out().find("key down 0x41 0x1e"), std::string::npos) << replay->out();

  PseudoTerminal com1;
  const std::string typed = tap(0x04) + sentinel_stream();
  com1.write(probe_bytes() + typed);
  wine().point_port(1, com1.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto driver = start_driver({"-f", keymap, "--record", windows_path("session.rec")}, dir_);
  EXPECT_TRUE(recorder.wait_for_events(4)) << driver->err();
  wine().end_session();
  const std::string recorded = read("session.rec");
  // The probe's bytes too: the driver handles them like the rest.
  EXPECT_TRUE(recorded.starts_with(probe_bytes() + typed))
      << recorded.size() << " bytes recorded of " << typed.size() << "\n"
      << driver->out() << driver->err();
}

// --- The serial link ---

// The box's contents as box_closer prints them, in a fixed order.
std::vector<std::string> sorted_lines(const std::string& text) {
  auto lines = lines_of(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A "not detected" report ends with the COM ports the system has that were not tried, which
// depend on the Wine prefix and the machine: the tail's form is checked, and that none of
// `tried` is in it; the report is returned without it.
std::string without_ports_not_tried(const std::string& report,
                                    const std::vector<std::string>& tried) {
  const std::string heading = "Serial ports present but not tried:\n";
  const auto start = report.find(heading);
  if (start == std::string::npos) return report;
  const auto tail = lines_of(report.substr(start + heading.size()));
  EXPECT_FALSE(tail.empty());
  for (std::size_t i = 0; i + 1 < tail.size(); ++i) {
    EXPECT_TRUE(tail[i].starts_with("  COM") || tail[i].starts_with("  \\\\.\\COM")) << tail[i];
    for (const auto& port : tried) EXPECT_FALSE(tail[i].starts_with("  " + port + " ")) << tail[i];
  }
  if (!tail.empty()) {
    EXPECT_TRUE(tail.back().starts_with("To use one, name it with --port, as in: plectrel --port "))
        << tail.back();
  }
  return report.substr(0, start);
}

// The COM ports the system has, one a line, among them the ones the test points at terminals,
// each by the name that --port takes (COM12 too).
TEST_F(WineTest, ListPortsNamesTheComPortsOfTheSystem) {
  PseudoTerminal com1, com12;
  wine().point_port(1, com1.path());
  wine().point_port(12, com12.path());
  auto driver = start_driver({"--list-ports"}, dir_);
  EXPECT_EQ(driver->wait_for_exit(), 0) << driver->err();
  const auto ports = lines_of(driver->out());
  for (const std::string name : {"COM1  ", "COM12  "}) {
    EXPECT_TRUE(std::any_of(ports.begin(), ports.end(),
                            [&](const std::string& line) { return line.starts_with(name); }))
        << name << " not in\n"
        << driver->out();
  }
  for (const auto& line : ports) EXPECT_TRUE(line.starts_with("COM")) << line;
}

// The same key names with the same codes as on Linux; Windows sends every one of them.
TEST_F(WineTest, ListKeysNamesTheKeysOfLinuxWithTheirCodes) {
  auto driver = start_driver({"--list-keys"}, dir_);
  EXPECT_EQ(driver->wait_for_exit(), 0) << driver->err();
  const auto native = testing::run_driver({"--list-keys"});
  const auto windows = lines_of(driver->out());
  const auto on_linux = lines_of(native.out);
  ASSERT_EQ(windows.size(), on_linux.size()) << driver->out();
  ASSERT_GT(windows.size(), 1u);
  EXPECT_EQ(windows.front(), on_linux.front());
  for (std::size_t i = 1; i < windows.size(); ++i) {
    // NAME CODE WINDOWS-NAME, then whether it is sent: every key is, on Windows.
    const auto sent = on_linux[i].find_last_of(' ');
    EXPECT_EQ(windows[i], on_linux[i].substr(0, sent + 1) + "yes");
  }
  EXPECT_EQ(driver->err(), "");
}

TEST_F(WineTest, NoDeviceShowsTheMessageBoxAndExitsWithStatusOne) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  PseudoTerminal silent;  // a port where nothing answers
  PseudoTerminal other;   // a port where something else talks
  other.write(std::string(40, '\xff'));
  wine().point_port(1, silent.path());
  wine().point_port(3, other.path());  // COM2 leads nowhere
  auto driver = start_driver({"-f", "keymap.ini"}, dir_);
  WindowsProgram closer({PLECTREL_BOX_CLOSER, std::string(kNotDetectedTitle)}, dir_, "closer");

  EXPECT_EQ(closer.wait_for_exit(), 0) << "no message box appeared; driver's errors:\n"
                                       << driver->err();
  EXPECT_EQ(sorted_lines(closer.out()),
            (std::vector<std::string>{"button 1 OK", "icon", "text Error!",
                                      "title Plectrel not detected"}));
  EXPECT_EQ(driver->wait_for_exit(), 1);
  const auto reasons = lines_of(without_ports_not_tried(driver->err(), {"COM1", "COM2", "COM3"}));
  ASSERT_EQ(reasons.size(), 4u) << driver->err();
  EXPECT_EQ(reasons[0], "Plectrel not detected");
  EXPECT_EQ(reasons[1], "  COM1: no data within 400 ms");
  EXPECT_TRUE(reasons[2].starts_with("  COM2: cannot open: ")) << reasons[2];
  EXPECT_EQ(reasons[3], "  COM3: data not in the device's packet format");
}

// A port that fails the probe may be a modem or another device: the driver gives it back with
// the line settings it found (here 9600 baud and 2 stop bits; a pseudo-terminal keeps 8 data
// bits without parity whatever it is asked), which it had changed to the device's. Wine itself
// makes the terminal raw when a program opens the port, beyond what the port's settings record
// (DCB) describes, so only that record's part is checked.
TEST_F(WineTest, PortThatFailsTheProbeIsLeftAsItWasFound) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  PseudoTerminal silent;
  termios found{};
  ASSERT_EQ(tcgetattr(silent.slave(), &found), 0);
  found.c_cflag = (found.c_cflag & ~(CSIZE | PARODD)) | CS7 | PARENB | CSTOPB;
  cfsetispeed(&found, B9600);
  cfsetospeed(&found, B9600);
  ASSERT_EQ(tcsetattr(silent.slave(), TCSANOW, &found), 0);
  ASSERT_EQ(tcgetattr(silent.slave(), &found), 0);
  ASSERT_NE(found.c_cflag & CSTOPB, 0u);
  wine().point_port(1, silent.path());
  auto driver = start_driver({"-f", "keymap.ini", "--port", "COM1"}, dir_);
  WindowsProgram closer({PLECTREL_BOX_CLOSER, std::string(kNotDetectedTitle)}, dir_, "closer");
  EXPECT_EQ(closer.wait_for_exit(), 0) << driver->err();
  EXPECT_EQ(driver->wait_for_exit(), 1);

  termios left{};
  ASSERT_EQ(tcgetattr(silent.slave(), &left), 0);
  EXPECT_EQ(cfgetispeed(&left), B9600);
  EXPECT_EQ(cfgetospeed(&left), B9600);
  const tcflag_t framing = CSIZE | PARENB | PARODD | CSTOPB;
  EXPECT_EQ(left.c_cflag & framing, found.c_cflag & framing);
}

// --- What a reader of the keyboard receives ---

// A standard EDIT control, which turns key events into text as the system does for any editor.
class EditWindow {
 public:
  explicit EditWindow(const TempDir& dir) : program_({PLECTREL_EDIT_WINDOW}, dir, "editor") {
    ready_ = wait_until([this] { return !lines().empty(); }, kWaitLimit);
  }

  bool ready() const { return ready_ && lines().front() == "ready"; }

  // The control's text, once the F24 that ends every case has arrived.
  std::optional<std::string> text() const {
    if (!wait_until([this] { return lines().size() >= 2; }, kWaitLimit)) return std::nullopt;
    const std::string line = lines()[1];
    if (!line.starts_with("text ")) return std::nullopt;
    return line.substr(5);
  }

  std::string out() const { return program_.out(); }

 private:
  std::vector<std::string> lines() const { return lines_of(program_.out()); }

  WindowsProgram program_;
  bool ready_ = false;
};

class EditControlTest : public WineTest {
 protected:
  // What the EDIT control holds after the driver typed the chords `taps` of `keymap`, or the
  // failure that kept the text from arriving.
  ::testing::AssertionResult typed_text(const std::string& keymap, const std::string& taps,
                                        std::string& text) {
    dir_.write("keymap.ini", keymap + std::string(kSentinelKeymap));
    PseudoTerminal com1;
    com1.write(probe_bytes() + taps + sentinel_stream());
    wine().point_port(1, com1.path());
    EditWindow editor(dir_);
    if (!editor.ready()) return ::testing::AssertionFailure() << editor.out();
    auto driver = start_driver({"-f", "keymap.ini"}, dir_);
    const auto received = editor.text();
    wine().end_session();
    if (!received) return ::testing::AssertionFailure() << editor.out() << driver->err();
    text = *received;
    return ::testing::AssertionSuccess();
  }
};

// ASCII through its keys (Shift included), and characters no key of the US layout makes through
// KEYEVENTF_UNICODE, the emoji as its two UTF-16 halves: the control holds exactly that text.
TEST_F(EditControlTest, AnEditControlReceivesTheTextAsTyped) {
  std::string text;
  ASSERT_TRUE(
      typed_text("0 0L00 = \"Hello, World! ~#\"\n"
                 "0 0M00 = \"\xe2\x82\xac \xce\xa9 \xf0\x9f\x98\x80 caf\xc3\xa9\"\n",
                 tap(0x04) + tap(0x08), text));
  EXPECT_EQ(text, "Hello, World! ~#\xe2\x82\xac \xce\xa9 \xf0\x9f\x98\x80 caf\xc3\xa9");
}

// A lone byte (no UTF-8) of a key the layout has not: its character in the ANSI code page (1252
// here, where 0x80 is the euro sign), typed as a Unicode event instead of refused.
TEST_F(EditControlTest, ALoneByteIsTypedAsItsCharacterInTheAnsiCodePage) {
  std::string text;
  ASSERT_TRUE(typed_text("0 0L00 = \"\x80 caf\xe9 \xbd\"\n", tap(0x04), text));
  EXPECT_EQ(text, "\xe2\x82\xac caf\xc3\xa9 \xc2\xbd");
}

TEST_F(WineTest, PortOptionReplacesTheSearchList) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n0 0M00 = \"b\"\n");
  PseudoTerminal com1, com2;
  com1.write(probe_bytes() + tap(0x04));
  com2.write(probe_bytes() + tap(0x08));
  wine().point_port(1, com1.path());
  wine().point_port(2, com2.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  // The device namespace form, which ports above COM9 need.
  auto driver = start_driver({"-f", "keymap.ini", "--port", "\\\\.\\COM2"}, dir_);

  EXPECT_TRUE(recorder.wait_for_events(2)) << driver->err();
  wine().end_session();
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"key down 0x42 0x30", "key up 0x42 0x30"}));
  EXPECT_EQ(driver->err(), "");
}

// COM10 and above are no names of the Win32 namespace: the driver opens "COM12" as the device
// path "\\.\COM12", so that the name --list-ports shows works as it is given.
TEST_F(WineTest, PortAboveCom9WorksByItsPlainName) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  PseudoTerminal com12;
  com12.write(probe_bytes() + tap(0x04));
  wine().point_port(12, com12.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto driver = start_driver({"-f", "keymap.ini", "--port", "COM12"}, dir_);
  EXPECT_TRUE(recorder.wait_for_events(2)) << driver->err();
  wine().end_session();
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"key down 0x41 0x1e", "key up 0x41 0x1e"}));
  EXPECT_EQ(driver->err(), "");
}

TEST_F(WineTest, PortThatCannotBeOpenedIsReportedInTheSystemsWords) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  auto driver = start_driver({"-f", "keymap.ini", "--port", "\\\\.\\COM200"}, dir_);
  WindowsProgram closer({PLECTREL_BOX_CLOSER, std::string(kNotDetectedTitle)}, dir_, "closer");

  EXPECT_EQ(closer.wait_for_exit(), 0) << driver->err();
  EXPECT_EQ(driver->wait_for_exit(), 1);
  EXPECT_EQ(without_ports_not_tried(driver->err(), {"\\\\.\\COM200"}),
            "Plectrel not detected\n"
            "  \\\\.\\COM200: cannot open: File not found. (error 2)\n");
}

// --- Stopping ---

// Ctrl+C in the driver's console ends it, and a key that a binding left down is released first.
// The event comes from a helper that shares the driver's console (GenerateConsoleCtrlEvent), as
// the console window's own Ctrl+C does. Like the device, the test keeps sending idle packets:
// the driver sees the stop request between two bytes.
TEST_F(WineTest, CtrlCReleasesAHeldKeyAndEndsTheDriverWithStatus0) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1());
  WindowsProgram stopper(
      {PLECTREL_CONSOLE_STOPPER, "go", "c", PLECTREL_WINDOWS_EXECUTABLE, "-f", "keymap.ini"}, dir_,
      "stopper");
  ASSERT_TRUE(recorder_->wait_for_events(1)) << stopper.err();
  ASSERT_EQ(recorder_->events(), std::vector<std::string>{"key down 0x0d 0x1c"});

  dir_.write("go", "");
  std::optional<int> status;
  wait_until(
      [&] {
        com1_->write(packets(0, 1));
        status = stopper.wait_for_exit(std::chrono::milliseconds(0));
        return status.has_value();
      },
      kWaitLimit);
  EXPECT_EQ(status, 0) << stopper.err();
  EXPECT_EQ(stopper.err(), "sent\n");
  expect_enter_pressed_then_released();
}

// The processor time a process has used so far (user and system), from /proc.
std::chrono::milliseconds processor_time(pid_t pid) {
  std::istringstream stat(read_file("/proc/" + std::to_string(pid) + "/stat"));
  std::string field;
  // The second field, the command's name in parentheses, holds no space here.
  for (int index = 1; index <= 13; ++index) stat >> field;
  long user = 0, system = 0;
  stat >> user >> system;
  const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
  return std::chrono::milliseconds((user + system) * 1000 / ticks_per_second);
}

// Wine's own client sometimes complains on standard error as a process that shared the console
// ends ("wine client error:120: sendmsg: Socket operation on non-socket", seen on a loaded
// machine); that is Wine's business, not the program's.
std::string without_wine_client_errors(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("wine client error:")) kept += line + "\n";
  }
  return kept;
}

// Tells the console stopper to send its Ctrl+C (the file "go" in `dir`) and gives the driver's
// exit status; the driver must end within a second.
auto status_of_stop_within_a_second(WindowsProgram& stopper, const TempDir& dir) {
  const auto asked = std::chrono::steady_clock::now();
  dir.write("go", "");
  const auto status = stopper.wait_for_exit();
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_LT(took, std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  return status;
}

// The stop of a driver that said nothing itself: status 0, and only the stopper's own word.
void expect_stopped_within_a_second(WindowsProgram& stopper, const TempDir& dir) {
  EXPECT_EQ(status_of_stop_within_a_second(stopper, dir), 0) << stopper.err();
  EXPECT_EQ(without_wine_client_errors(stopper.err()), "sent\n");
}

// A device that stays silent (unplugged from a port that stays open, or switched off) leaves the
// driver's read waiting with no byte to come: Ctrl+C must end that wait at once, and the key a
// binding left down is released before the driver exits. The silence rule is turned off, so that
// the key is still down when the stop comes.
TEST_F(WineTest, CtrlCWhileTheDeviceIsSilentReleasesAHeldKeyWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1());
  WindowsProgram stopper({PLECTREL_CONSOLE_STOPPER, "go", "c", PLECTREL_WINDOWS_EXECUTABLE, "-f",
                          "keymap.ini", "--silence-timeout", "0"},
                         dir_, "stopper");
  ASSERT_TRUE(recorder_->wait_for_events(1)) << stopper.err();
  ASSERT_EQ(recorder_->events(), std::vector<std::string>{"key down 0x0d 0x1c"});
  ASSERT_TRUE(com1_->wait_until_read());

  expect_stopped_within_a_second(stopper, dir_);
  expect_enter_pressed_then_released();
}

// The device gone (the port's terminal closed): the driver let go of the key a binding held at
// the loss and waits for the device to come back; Ctrl+C ends that wait within a second.
TEST_F(WineTest, CtrlCWhileTheDeviceIsGoneEndsTheDriverWithinASecond) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1());
  WindowsProgram stopper(
      {PLECTREL_CONSOLE_STOPPER, "go", "c", PLECTREL_WINDOWS_EXECUTABLE, "-f", "keymap.ini"}, dir_,
      "stopper");
  ASSERT_TRUE(recorder_->wait_for_events(1)) << stopper.err();
  wine().point_port(1, "");
  com1_->unplug();
  const std::string lost = "Plectrel connection lost on COM1, waiting for it to come back\n";
  ASSERT_TRUE(wait_until([&] { return stopper.err().starts_with(lost); }, kWaitLimit))
      << stopper.err();

  EXPECT_EQ(status_of_stop_within_a_second(stopper, dir_), 0) << stopper.err();
  EXPECT_NE(stopper.err().find("sent\n"), std::string::npos) << stopper.err();
  wine().end_session();
  EXPECT_EQ(recorder_->events(),
            (std::vector<std::string>{"key down 0x0d 0x1c", "key up 0x0d 0x1c"}));
}

// No device found: the driver shows its box and would wait for the user to close it. Ctrl+C
// closes the box and ends the driver at once, as in every other state; it found nothing, so its
// status stays 1.
TEST_F(WineTest, CtrlCWhileTheNotDetectedBoxShowsEndsTheDriverWithinASecond) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  WindowsProgram stopper(
      {PLECTREL_CONSOLE_STOPPER, "go", "c", PLECTREL_WINDOWS_EXECUTABLE, "-f", "keymap.ini"}, dir_,
      "stopper");
  WindowsProgram finder({PLECTREL_WINDOW_FINDER, "--title", std::string(kNotDetectedTitle)}, dir_,
                        "finder");
  ASSERT_EQ(finder.wait_for_exit(), 0) << stopper.err();
  ASSERT_EQ(finder.out(), "found " + std::string(kNotDetectedTitle) + "\n");

  EXPECT_EQ(status_of_stop_within_a_second(stopper, dir_), 1) << stopper.err();
  EXPECT_NE(stopper.err().find("sent\n"), std::string::npos) << stopper.err();
}

// Log-off or shut-down: Windows tells a program that uses user32 (the console driver as well) by
// WM_QUERYENDSESSION and WM_ENDSESSION to its windows, and may end the process as soon as they
// are answered. The session ender does just that, so the held key must be released before the
// answer.
TEST_F(WineTest, TheSessionsEndReleasesAHeldKeyBeforeTheProcessEnds) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1());
  auto driver = start_driver({"-f", "keymap.ini", "--silence-timeout", "0"}, dir_);
  ASSERT_TRUE(recorder_->wait_for_events(1)) << driver->err();
  WindowsProgram ender({PLECTREL_SESSION_ENDER, "plectrel-session-end"}, dir_, "ender");
  EXPECT_EQ(ender.wait_for_exit(), 0) << driver->err();
  EXPECT_EQ(ender.out(), "ended\n");
  EXPECT_TRUE(driver->wait_for_exit().has_value());
  expect_enter_pressed_then_released();
}

// The terminal behind COM1 closes, as a USB adapter pulled out does: the driver says the device is
// lost, waits for it without using the processor, and takes it up again when it is back.
TEST_F(WineTest, ATerminalThatClosesIsALossAndTheDeviceIsTakenUpAgain) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n0 0M00 = \"b\"\n");
  auto first = std::make_unique<PseudoTerminal>();
  first->write(probe_bytes() + tap(0x04));
  wine().point_port(1, first->path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto driver = start_driver({"-f", "keymap.ini"}, dir_);
  ASSERT_TRUE(recorder.wait_for_events(2)) << driver->err();

  const std::string lost = "Plectrel connection lost on COM1, waiting for it to come back\n";
  wine().point_port(1, "");
  first->unplug();
  ASSERT_TRUE(wait_until([&] { return driver->err().starts_with(lost); }, kWaitLimit))
      << driver->err();
  const auto before = processor_time(driver->pid());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const auto used = processor_time(driver->pid()) - before;
  EXPECT_LT(used, std::chrono::milliseconds(100)) << used.count() << " ms in 5 s";

  PseudoTerminal second;
  second.write(probe_bytes() + tap(0x08));
  wine().point_port(1, second.path());
  EXPECT_TRUE(recorder.wait_for_events(4)) << driver->err();
  wine().end_session();
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"key down 0x41 0x1e", "key up 0x41 0x1e",
                                      "key down 0x42 0x30", "key up 0x42 0x30"}));
  const auto messages = lines_of(driver->err());
  ASSERT_GE(messages.size(), 2u) << driver->err();
  EXPECT_EQ(messages.front() + "\n", lost);
  EXPECT_EQ(messages.back(), "Plectrel reconnected on COM1");
}

// A replay of standard input, where that is the console: nobody types, and Ctrl+C ends the
// driver at once all the same.
TEST_F(WineTest, CtrlCEndsAReplayOfTheConsoleWithinASecond) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  WindowsProgram stopper({PLECTREL_CONSOLE_STOPPER, "go", "c", PLECTREL_WINDOWS_EXECUTABLE, "-f",
                          "keymap.ini", "--replay", "-", "--output", "trace"},
                         dir_, "stopper");
  // The banner is out just before the driver starts reading its input.
  ASSERT_TRUE(wait_until([&] { return stopper.out() == testing::kBanner; }, kWaitLimit))
      << stopper.out() << stopper.err();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  expect_stopped_within_a_second(stopper, dir_);
}

// A device that falls silent while the port stays open (a UART never hangs up): after the
// silence time-out the driver lets go of the key a binding holds, forgets the chord that was
// down and the part of a packet that came before the silence, and says so; when bytes come back
// it types from them afresh.
TEST_F(WineTest, ASilentDeviceLetsGoOfWhatItHoldsAndIsTakenUpWhenItSendsAgain) {
  dir_.write("keymap.ini", "0 L000 = ENTER+\n0 0L00 = \"a\"\n0 0M00 = \"b\"\n");
  PseudoTerminal com1;
  const std::string part_of_a_packet = packets(0, 1).substr(0, 2);
  com1.write(probe_bytes() + tap(0x01) + packets(0x04, 2) + part_of_a_packet);
  wine().point_port(1, com1.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto driver = start_driver({"-f", "keymap.ini", "--silence-timeout", "0.5"}, dir_);
  ASSERT_TRUE(recorder.wait_for_events(1)) << driver->err();
  ASSERT_TRUE(com1.wait_until_read());
  const auto last_byte = std::chrono::steady_clock::now();

  const std::string silent = "Plectrel on COM1 went silent\n";
  ASSERT_TRUE(recorder.wait_for_events(2)) << driver->err();
  const auto released = std::chrono::steady_clock::now() - last_byte;
  EXPECT_GE(released, std::chrono::milliseconds(400));
  EXPECT_LT(released, std::chrono::seconds(1))
      << std::chrono::duration_cast<std::chrono::milliseconds>(released).count() << " ms";
  EXPECT_TRUE(wait_until([&] { return driver->err() == silent; }, kWaitLimit)) << driver->err();

  com1.write(packets(0, 2) + tap(0x08));
  EXPECT_TRUE(recorder.wait_for_events(4)) << driver->err();
  wine().end_session();
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"key down 0x0d 0x1c", "key up 0x0d 0x1c",
                                      "key down 0x42 0x30", "key up 0x42 0x30"}));
  EXPECT_EQ(driver->err(), silent + "Plectrel on COM1 is sending again\n");
}

// --- The session's one driver: --reload, --quit, a second copy ---

// Runs `plectrel.exe ARGS` to its end while the device keeps sending idle packets, as a device
// does: a driver sees a request between two bytes.
std::optional<int> run_while_idle(const std::vector<std::string>& args, PseudoTerminal& device,
                                  const TempDir& dir, const std::string& name,
                                  std::string* err = nullptr) {
  std::vector<std::string> command{PLECTREL_WINDOWS_EXECUTABLE};
  command.insert(command.end(), args.begin(), args.end());
  WindowsProgram program(command, dir, name);
  std::optional<int> status;
  wait_until(
      [&] {
        device.write(packets(0, 1));
        status = program.wait_for_exit(std::chrono::milliseconds(0));
        return status.has_value();
      },
      kWaitLimit);
  if (err != nullptr) *err = program.err();
  return status;
}

// The running copy reads its keymap again when asked and types the new binding; a keymap with
// a faulty line is refused whole, and the binding in use stays.
TEST_F(WineTest, ReloadMakesTheRunningDriverTypeTheNewBinding) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  PseudoTerminal com1;
  com1.write(probe_bytes() + tap(0x04));
  wine().point_port(1, com1.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto driver = start_driver({"-f", "keymap.ini"}, dir_);
  ASSERT_TRUE(recorder.wait_for_events(2)) << driver->err();

  dir_.write("keymap.ini", "0 0L00 = \"b\"\n");
  std::string err;
  EXPECT_EQ(run_while_idle({"--reload"}, com1, dir_, "reload", &err), 0) << err;
  EXPECT_EQ(err, "");
  com1.write(tap(0x04));
  ASSERT_TRUE(recorder.wait_for_events(4)) << driver->err();

  dir_.write("keymap.ini", "0 0L00 = \"c\"\nbad line\n");
  EXPECT_EQ(run_while_idle({"--reload"}, com1, dir_, "reload", &err), 0) << err;
  com1.write(tap(0x04));
  ASSERT_TRUE(recorder.wait_for_events(6)) << driver->err();
  wine().end_session();
  EXPECT_EQ(recorder.events(), (std::vector<std::string>{
                                   "key down 0x41 0x1e", "key up 0x41 0x1e",  // a
                                   "key down 0x42 0x30", "key up 0x42 0x30",  // b, reloaded
                                   "key down 0x42 0x30", "key up 0x42 0x30",  // b still
                               }));
  // Its messages go where the console program's messages go.
  EXPECT_NE(driver->out().find("keymap.ini:2: error:"), std::string::npos)
      << driver->out() << driver->err();
}

// --quit stops the running copy as Ctrl+C does: the key that a binding left down is released
// first, and the copy has ended when --quit returns.
TEST_F(WineTest, QuitReleasesAHeldKeyAndEndsTheRunningDriver) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1());
  auto driver = start_driver({"-f", "keymap.ini"}, dir_);
  ASSERT_TRUE(recorder_->wait_for_events(1)) << driver->err();

  std::string err;
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(run_while_idle({"--quit"}, *com1_, dir_, "quit", &err), 0) << err;
  EXPECT_EQ(driver->wait_for_exit(std::chrono::seconds(1)), 0) << driver->err();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - asked);
  std::cout << "--quit returned with the driver ended after " << took.count() << " ms\n";
  expect_enter_pressed_then_released();
}

TEST_F(WineTest, ReloadAndQuitWithNoDriverRunningSaySo) {
  for (const std::string request : {"--reload", "--quit"}) {
    auto asker = start_driver({request}, dir_);
    EXPECT_EQ(asker->wait_for_exit(), 1) << request;
    EXPECT_EQ(asker->err(), "no plectrel is running\n") << request;
    EXPECT_EQ(asker->out(), "") << request;
  }
}

// A second copy would fight the first for the port: it says so and ends, and the first goes on
// typing. A replay reads no port and may run beside it.
TEST_F(WineTest, ASecondCopyEndsWithStatus1AndTheFirstGoesOn) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  dir_.write("stream.bin", tap(0x04));
  PseudoTerminal com1;
  com1.write(probe_bytes() + tap(0x04));
  wine().point_port(1, com1.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto driver = start_driver({"-f", "keymap.ini"}, dir_);
  ASSERT_TRUE(recorder.wait_for_events(2)) << driver->err();

  WindowsProgram second({PLECTREL_WINDOWS_EXECUTABLE, "-f", "keymap.ini"}, dir_, "second");
  EXPECT_EQ(second.wait_for_exit(), 1);
  EXPECT_EQ(second.err(), "plectrel is already running (use plectrel --quit to stop it)\n");
  WindowsProgram replay({PLECTREL_WINDOWS_EXECUTABLE, "-f", "keymap.ini", "--replay", "stream.bin",
                         "--output", "trace"},
                        dir_, "replay");
  EXPECT_EQ(replay.wait_for_exit(), 0) << replay.err();

  com1.write(tap(0x04));
  EXPECT_TRUE(recorder.wait_for_events(4)) << driver->err();
  wine().end_session();
  EXPECT_EQ(recorder.events().size(), 4u);
}

// --- plectrelw.exe, the notification-area driver ---

// The Windows subsystem a program's PE header names: 2 for a GUI program, 3 for a console one.
int pe_subsystem(const std::string& path) {
  const std::string image = read_file(path);
  if (image.size() < 0x40) return -1;
  std::uint32_t pe = 0;
  std::memcpy(&pe, image.data() + 0x3C, sizeof pe);
  // "PE\0\0", the file header (20 bytes), then the optional header with the subsystem at 68.
  const std::size_t at = pe + 4 + 20 + 68;
  if (image.size() < at + 2 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return -1;
  return static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8;
}

// The log plectrelw.exe keeps under %LOCALAPPDATA%\plectrel, empty when there is none.
std::string tray_log() {
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(wine().drive_c() / "users")) {
    if (entry.path().filename() == "plectrel.log") return read_file(entry.path().string());
  }
  return "";
}

void remove_tray_log() {
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(wine().drive_c() / "users")) {
    if (entry.path().filename() == "plectrel.log") {
      std::filesystem::remove(entry.path());
      return;
    }
  }
}

std::unique_ptr<WindowsProgram> start_tray(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), PLECTREL_TRAY_EXECUTABLE);
  return std::make_unique<WindowsProgram>(args, dir, "tray");
}

class TrayTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    remove_tray_log();
  }
};

TEST_F(TrayTest, IsAGuiProgramBesideTheConsoleOne) {
  EXPECT_EQ(pe_subsystem(PLECTREL_TRAY_EXECUTABLE), 2);
  EXPECT_EQ(pe_subsystem(PLECTREL_WINDOWS_EXECUTABLE), 3);
}

// The same driver as the console program: it types into an EDIT control, shows its window for
// the notification area, keeps its messages in its log, and stops on --quit, held key released.
TEST_F(TrayTest, TypesKeepsItsLogAndStopsOnQuit) {
  dir_.write("keymap.ini", "0 L000 = ENTER+\n0 0L00 = \"a\"\n" + std::string(kSentinelKeymap));
  PseudoTerminal com1;
  com1.write(probe_bytes() + tap(0x04) + sentinel_stream());
  wine().point_port(1, com1.path());
  EditWindow editor(dir_);
  ASSERT_TRUE(editor.ready()) << editor.out();
  auto tray = start_tray({"-f", "keymap.ini"}, dir_);
  const auto text = editor.text();
  ASSERT_TRUE(text.has_value()) << editor.out() << tray_log();
  EXPECT_EQ(*text, "a");

  WindowsProgram finder({PLECTREL_WINDOW_FINDER, "plectrel-notification-area"}, dir_, "finder");
  EXPECT_EQ(finder.wait_for_exit(), 0);
  EXPECT_EQ(finder.out(), "found plectrel\n");

  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  com1.write(tap(0x01));  // ENTER, held
  ASSERT_TRUE(recorder.wait_for_events(1)) << tray_log();
  std::string err;
  EXPECT_EQ(run_while_idle({"--quit"}, com1, dir_, "quit", &err), 0) << err;
  EXPECT_EQ(tray->wait_for_exit(std::chrono::seconds(1)), 0) << tray_log();
  EXPECT_TRUE(recorder.wait_for_events(2));
  wine().end_session();
  EXPECT_EQ(recorder.events(),
            (std::vector<std::string>{"key down 0x0d 0x1c", "key up 0x0d 0x1c"}));
  const std::string log = tray_log();
  EXPECT_TRUE(log.starts_with("plectrel " PLECTREL_VERSION "\r\n")) << log;
  EXPECT_EQ(tray->out() + tray->err(), "");  // a GUI program: nothing on a console
}

// The notification-area program at log-off: its windows get WM_QUERYENDSESSION and
// WM_ENDSESSION, and the process may end as soon as they are answered; the key it held is
// released first.
TEST_F(TrayTest, TheSessionsEndReleasesAHeldKeyBeforeTheProcessEnds) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1());
  auto tray = start_tray({"-f", "keymap.ini", "--silence-timeout", "0"}, dir_);
  ASSERT_TRUE(recorder_->wait_for_events(1)) << tray_log();
  WindowsProgram ender({PLECTREL_SESSION_ENDER, "plectrel-notification-area"}, dir_, "ender");
  EXPECT_EQ(ender.wait_for_exit(), 0) << tray_log();
  EXPECT_EQ(ender.out(), "ended\n");
  EXPECT_TRUE(tray->wait_for_exit().has_value());
  expect_enter_pressed_then_released();
}

// "Show chart" (menu command 3) writes the chart of the driver's keymaps to the temporary folder.
TEST_F(TrayTest, ShowChartWritesTheChartOfTheKeymaps) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n0 0M00 = \"b\"\n");
  auto tray = start_tray({"-f", "keymap.ini", "--wait"}, dir_);
  WindowsProgram finder({PLECTREL_WINDOW_FINDER, "plectrel-notification-area", "3"}, dir_,
                        "finder");
  EXPECT_EQ(finder.wait_for_exit(), 0);
  std::filesystem::path chart;
  wait_until(
      [&] {
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(wine().drive_c() / "users")) {
          if (entry.path().filename() == "plectrel-chart.svg") chart = entry.path();
        }
        return !chart.empty() && read_file(chart.string()).ends_with("</svg>\n");
      },
      kWaitLimit);
  ASSERT_FALSE(chart.empty()) << tray_log();
  EXPECT_NE(tray_log().find("Chord chart written to "), std::string::npos) << tray_log();
  std::filesystem::remove(chart);
}

// Without the keyboard the reasons stay readable: the "not detected" dialog and the one at the
// end show which ports were tried and why each failed, and the log keeps them.
TEST_F(TrayTest, NoDeviceShowsTheReasonsInADialog) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  PseudoTerminal silent;
  wine().point_port(1, silent.path());
  auto tray = start_tray({"-f", "keymap.ini"}, dir_);
  WindowsProgram first({PLECTREL_BOX_CLOSER, std::string(kNotDetectedTitle)}, dir_, "first");
  EXPECT_EQ(first.wait_for_exit(), 0) << tray_log();
  WindowsProgram last({PLECTREL_BOX_CLOSER, "plectrel stopped"}, dir_, "last");
  EXPECT_EQ(last.wait_for_exit(), 0) << tray_log();
  EXPECT_EQ(tray->wait_for_exit(), 1);
  for (const std::string& box : {first.out(), last.out()}) {
    EXPECT_NE(box.find("Plectrel not detected"), std::string::npos) << box;
    EXPECT_NE(box.find("  COM1: no data within 400 ms"), std::string::npos) << box;
    EXPECT_NE(box.find("  COM2: cannot open: "), std::string::npos) << box;
  }
  const std::string log = tray_log();
  EXPECT_NE(log.find("  COM1: no data within 400 ms\r\n"), std::string::npos) << log;
}

// A second start, tray or console, while the tray driver runs: a dialog (or the console) says
// so, and the second copy ends with status 1.
TEST_F(TrayTest, ASecondTrayCopySaysSoInADialog) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  PseudoTerminal com1;
  com1.write(probe_bytes() + tap(0x04));
  wine().point_port(1, com1.path());
  Recorder recorder(dir_);
  ASSERT_TRUE(recorder.ready()) << recorder.err();
  auto tray = start_tray({"-f", "keymap.ini"}, dir_);
  ASSERT_TRUE(recorder.wait_for_events(2)) << tray_log();
  WindowsProgram second({PLECTREL_TRAY_EXECUTABLE, "-f", "keymap.ini"}, dir_, "second");
  WindowsProgram closer({PLECTREL_BOX_CLOSER, "plectrel stopped"}, dir_, "closer");
  EXPECT_EQ(closer.wait_for_exit(), 0);
  EXPECT_NE(closer.out().find("plectrel is already running (use plectrel --quit to stop it)"),
            std::string::npos)
      << closer.out();
  EXPECT_EQ(second.wait_for_exit(), 1);
}

// --- The icon in the notification area, on Wine's desktop ---

// The menu commands of plectrelw.exe's icon, as a click on the item sends them.
constexpr std::string_view kPauseTypingCommand = "7";

// Tray tests that need the notification area: Wine's desktop, with explorer's taskbar, on a
// virtual X display of the test's own.
class DisplayedTrayTest : public TrayTest {
 protected:
  void SetUp() override {
    TrayTest::SetUp();
    ASSERT_FALSE(display_.name().empty()) << read_file(dir_.file("xvfb.err"));
    wine().use_display(display_.name());
  }
  void TearDown() override {
    wine().use_display("");
    TrayTest::TearDown();
  }

  // Waits until the notification area shows an icon whose tooltip is `tip`; the tooltips it
  // showed otherwise.
  ::testing::AssertionResult shows_tooltip(const std::string& tip) {
    WindowsProgram reader({PLECTREL_TRAY_TIPS, tip}, dir_, "tips");
    const auto status = reader.wait_for_exit(std::chrono::seconds(90));
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no icon with the tooltip \"" << tip << "\"; seen:\n"
                                         << reader.out() << reader.err() << "log:\n"
                                         << tray_log();
  }

  // The driver's menu command, posted to its window as a click on the item would send it.
  void choose(std::string_view command) {
    WindowsProgram finder(
        {PLECTREL_WINDOW_FINDER, "plectrel-notification-area", std::string(command)}, dir_,
        "finder");
    EXPECT_EQ(finder.wait_for_exit(), 0);
  }

  testing::XvfbDisplay display_{dir_.file("")};
};

// The icon is in the notification area from the start, and its tooltip follows the link: it
// searches while no keyboard answers, is connected once one does on COM1, shows the NUM latch,
// says when the keyboard went silent, when it sends again, when its port went away and when it
// is back.
TEST_F(DisplayedTrayTest, TheIconsTooltipFollowsTheLinkAndTheNumLatch) {
  dir_.write("keymap.ini", "NUM 0000 = NUM_LOCK\n0 0L00 = \"a\"\n");
  auto tray = start_tray({"-f", "keymap.ini", "--wait", "--silence-timeout", "0.5"}, dir_);
  EXPECT_TRUE(shows_tooltip("Plectrel: searching for the keyboard"));

  PseudoTerminal com1;
  com1.write(probe_bytes() + packets(0, 10));
  wine().point_port(1, com1.path());
  EXPECT_TRUE(shows_tooltip("Plectrel: connected on COM1"));
  com1.write(tap(kThumbNum) + packets(0, 2));
  EXPECT_TRUE(shows_tooltip("Plectrel: connected on COM1, NUM on"));
  // Nothing more is written: past the time-out the keyboard counts as silent.
  EXPECT_TRUE(shows_tooltip("Plectrel: COM1 went silent, NUM on"));
  com1.write(packets(0, 4) + tap(kThumbNum) + packets(0, 2));
  EXPECT_TRUE(shows_tooltip("Plectrel: connected on COM1"));
  const std::string log = tray_log();
  EXPECT_NE(log.find("Plectrel on COM1 is sending again"), std::string::npos) << log;

  // Unplugged: the port goes away, and comes back with another keyboard behind it.
  wine().point_port(1, "");
  com1.unplug();
  EXPECT_TRUE(shows_tooltip("Plectrel: COM1 lost, waiting for it"));
  PseudoTerminal again;
  again.write(probe_bytes() + packets(0, 10));
  wine().point_port(1, again.path());
  EXPECT_TRUE(shows_tooltip("Plectrel: connected on COM1"));
}

// Pause typing, from the icon's menu: the key a binding holds is let go of at once, the chords
// made while paused are not typed, the icon says so; typing again, the next chord is typed and
// none from the pause.
TEST_F(DisplayedTrayTest, PauseTypingTypesNothingUntilTypingIsResumed) {
  ASSERT_NO_FATAL_FAILURE(hold_enter_on_com1("0 0L00 = \"a\"\n0 0M00 = \"b\"\n"));
  auto tray = start_tray({"-f", "keymap.ini"}, dir_);
  ASSERT_TRUE(recorder_->wait_for_events(1)) << tray_log();
  ASSERT_TRUE(shows_tooltip("Plectrel: connected on COM1"));

  choose(kPauseTypingCommand);
  // The pause is taken between two packets: the device's idle ones bring it.
  const std::string released = "key up 0x0d 0x1c";
  EXPECT_TRUE(wait_until(
      [&] {
        com1_->write(packets(0, 1));
        return recorder_->events().size() >= 2;
      },
      kWaitLimit))
      << tray_log();
  EXPECT_TRUE(shows_tooltip("Plectrel: paused, connected on COM1"));
  // b, and a chord still down when typing resumes.
  com1_->write(tap(0x08) + packets(0, 2) + packets(0x04, 3));
  ASSERT_TRUE(com1_->wait_until_read());

  choose(kPauseTypingCommand);
  EXPECT_TRUE(shows_tooltip("Plectrel: connected on COM1"));
  com1_->write(packets(0x04, 2) + packets(0, 2) + tap(0x08));
  ASSERT_TRUE(recorder_->wait_for_events(4)) << tray_log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  wine().end_session();
  EXPECT_EQ(recorder_->events(),
            (std::vector<std::string>{"key down 0x0d 0x1c", released, "key down 0x42 0x30",
                                      "key up 0x42 0x30"}));
}

}  // namespace
}  // namespace plectrel
