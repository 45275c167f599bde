// The command line through the real executable: typos and unknown options, "--name=value",
// options that cannot go together, and the single-dash arguments that are skipped with a
// warning. A command line with a problem must stop with status 2 before anything is opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/command_line.hpp"
#include "base/nearest_name.hpp"
#include "recognizer/packet.hpp"
#include "support/driver.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

// Exercises the driver's option handling on two levels. The fixture's tests start the built
// program through run_driver and compare its exit status, standard output and standard error with
// fixed text. The later tests call parse_command_line directly and look at the CommandLine it
// returns, naming the operating system where the rules differ, so the options of both systems are
// checked on one machine. Most tests walk a table of argument lists and print the failing list.
// The messages are compared word for word, so a change of wording in the parser has to be repeated
// here.
std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as they stand on disk, with no translation of line ends, so the
  // comparison with the keymap's text is exact.
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, with no error raised. For the keymap
  // check below that still counts as a failure, since the expected text is not empty.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest builds a new fixture object for each test, so each one gets its own directory, keymap
// and stream, and a test that damages a file cannot disturb the next. The files are written by the
// member initializers, before the test body starts.
class CommandLineThroughTheProgram : public ::testing::Test {
 protected:
  // Has to stay the first member: members are initialized in the order they are declared, and the
  // two below call dir_.write while they are being built.
  testing::TempDir dir_;
  // Holds the path of the file, not its text. The keymap has a single binding, and chord code 4 in
  // the streams reaches it, so an "a" in the output shows both that the keymap was loaded and that
  // the stream was read.
  const std::string keymap_ = dir_.write("k.ini", "0 0L00 = \"a\"\n");
  const std::string stream_ = dir_.write("s.bin", tap_of_finger_2());

  // Uses no member of the fixture, so it can run while the fixture is still being built, as the
  // initializer of stream_ needs.
  static std::string tap_of_finger_2() {
    std::string stream;
    // Code 0 means no keys held. The chord stands between two such packets, so the stream holds
    // both its press and its release, which makes it one complete tap.
    for (ChordCode code : {0, 4, 0}) {
      const Packet p = encode_packet(code, MouseMode::Off, 0, 0);
      // Appending by iterators copies the packet's bytes whatever their values. An append from a
      // plain character pointer would stop at the first zero byte.
      stream.append(p.begin(), p.end());
    }
    return stream;
  }
};

TEST_F(CommandLineThroughTheProgram, ProblemsStopWithStatus2AndOneMessageEach) {
  // Only a name: nothing is created there. A driver that went on to open the port would fail on it
  // with some other message, and the exact comparison of standard error would show that.
  const std::string no_port = dir_.file("no-port");
  // Each err is the whole of standard error, so an additional warning or a second message fails
  // the case too. The order of the two options in a conflict message is the parser's own and not
  // that of the command line: "--dump --check" is reported as "--check and --dump". Cases that are
  // meant to show one problem therefore need arguments that are otherwise correct.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      // A misspelt option would otherwise type for real; its value is not taken for a word.
      {{"-f", keymap_, "--ouptut", "trace", "--replay", stream_},
       "plectrel: unknown option --ouptut (did you mean --output? --help lists the options)\n"},
      {{"-f", keymap_, "--chekc"},
       "plectrel: unknown option --chekc (did you mean --check? --help lists the options)\n"},
      {{"--prot=" + no_port},
       "plectrel: unknown option --prot (did you mean --port? --help lists the options)\n"},
      {{"--DUMP"},
       "plectrel: unknown option --DUMP (did you mean --dump? --help lists the options)\n"},
      {{"--check=yes"}, "plectrel: --check takes no value\n"},
      {{"--replay"}, "plectrel: --replay needs a value\n"},
      {{"--replay="}, "plectrel: --replay needs a value\n"},
      {{"--output=paper"},
       "plectrel: unknown output \"paper\" (use trace, text, chords or system)\n"},
      {{"--output", "trace", "--output=text", "--replay", stream_},
       "plectrel: --output given twice\n"},
      {{"--replay", stream_, "--port", no_port},
       "plectrel: --replay and --port cannot go together: a replay reads a file, not a serial "
       "port\n"},
      {{"--replay=" + stream_, "--record=" + dir_.file("r.bin")},
       "plectrel: --replay and --record cannot go together: --record records the device; a replay "
       "has nothing to record\n"},
      {{"--check", "--replay", stream_},
       "plectrel: --check and --replay cannot go together: --check only loads the keymaps and "
       "stops\n"},
      {{"--dump", "--check"},
       "plectrel: --check and --dump cannot go together: --check only loads the keymaps and "
       "stops\n"},
      {{"--chart", dir_.file("c.svg"), "--dump"},
       "plectrel: --dump and --chart cannot go together: --dump only loads the keymaps and "
       "stops\n"},
      {{"--chart=" + dir_.file("c.svg"), "--port", no_port},
       "plectrel: --chart and --port cannot go together: --chart only loads the keymaps and "
       "stops\n"},
      {{"--dump", "--record", dir_.file("r.bin")},
       "plectrel: --dump and --record cannot go together: --dump only loads the keymaps and "
       "stops\n"},
      // Waiting for the device only means something when the driver looks for one.
      {{"--replay", stream_, "--wait"},
       "plectrel: --wait and --replay cannot go together: --wait waits for the device, which "
       "only the serial link looks for\n"},
      {{"--wait", "--check"},
       "plectrel: --wait and --check cannot go together: --wait waits for the device, which only "
       "the serial link looks for\n"},
      {{"--wait=yes"}, "plectrel: --wait takes no value\n"},
      // Listing the ports opens none of them.
      {{"--list-ports", "--port", no_port},
       "plectrel: --list-ports and --port cannot go together: --list-ports only lists the serial "
       "ports and stops\n"},
      {{"--check", "--list-ports"},
       "plectrel: --list-ports and --check cannot go together: --list-ports only lists the serial "
       "ports and stops\n"},
      // Seconds within the range, or 0; a replay has no line to fall silent.
      {{"--silence-timeout", "0.05"},
       "plectrel: --silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not "
       "\"0.05\"\n"},
      {{"--silence-timeout=61"},
       "plectrel: --silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not "
       "\"61\"\n"},
      {{"--silence-timeout=-1"},
       "plectrel: --silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not "
       "\"-1\"\n"},
      {{"--silence-timeout", "half"},
       "plectrel: --silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not "
       "\"half\"\n"},
      {{"--silence-timeout=nan"},
       "plectrel: --silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not "
       "\"nan\"\n"},
      {{"--silence-timeout=0.5s"},
       "plectrel: --silence-timeout needs seconds from 0.1 to 60, or 0 to turn it off, not "
       "\"0.5s\"\n"},
      {{"--replay", stream_, "--silence-timeout=1"},
       "plectrel: --replay and --silence-timeout cannot go together: a replay reads a file, "
       "which never falls silent\n"},
      // The tape is written while the driver types, beside the output asked for.
      {{"--replay", stream_, "--output", "trace", "--tape", "-"},
       "plectrel: --tape - and --output cannot go together unless the output is system: both "
       "would write standard output (give --tape a file)\n"},
      {{"--check", "--tape", dir_.file("t.txt")},
       "plectrel: --tape and --check cannot go together: the tape is written while the driver "
       "types\n"},
      {{"--train", "--tape=" + dir_.file("t.txt"), "--replay", stream_},
       "plectrel: --tape and --train cannot go together: the tape is written while the driver "
       "types\n"},
      {{"--train-text", keymap_, "--output", "trace", "--replay", stream_},
       "plectrel: --train-text and --output cannot go together: the trainer reads the keyboard "
       "itself and types nothing\n"},
      {{"--tape", dir_.file("t.txt"), "--replay", stream_, "--tape", dir_.file("u.txt")},
       "plectrel: --tape given twice\n"},
      // The comfort settings say their range.
      {{"--repeat-delay", "40", "--replay", stream_},
       "plectrel: --repeat-delay needs milliseconds from 50 to 2000, not \"40\"\n"},
      {{"--repeat-delay=2001", "--replay", stream_},
       "plectrel: --repeat-delay needs milliseconds from 50 to 2000, not \"2001\"\n"},
      {{"--repeat-interval", "0.5s", "--replay", stream_},
       "plectrel: --repeat-interval needs milliseconds from 20 to 1000, not \"0.5s\"\n"},
      {{"--repeat-window", "-1", "--replay", stream_},
       "plectrel: --repeat-window needs milliseconds from 0 to 2000, not \"-1\"\n"},
      {{"--repeat-window", "99999999999999999999", "--replay", stream_},
       "plectrel: --repeat-window needs milliseconds from 0 to 2000, not "
       "\"99999999999999999999\"\n"},
      {{"--pointer-speed", "5", "--replay", stream_},
       "plectrel: --pointer-speed needs a percentage from 10 to 1000, not \"5\"\n"},
      {{"--pointer-speed", "+50", "--replay", stream_},
       "plectrel: --pointer-speed needs a percentage from 10 to 1000, not \"+50\"\n"},
      // Every problem is named, not just the first.
      {{"--chekc", "--output", "x"},
       "plectrel: unknown option --chekc (did you mean --check? --help lists the options)\n"
       "plectrel: unknown output \"x\" (use trace, text, chords or system)\n"},
  };
  for (const auto& c : kCases) {
    const auto result = testing::run_driver(c.args);
    EXPECT_EQ(result.status, kCommandLineProblemStatus) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.args);
    // Several cases carry a readable stream together with "--output trace" or "--output text", the
    // first one a keymap as well. Had the driver gone on despite the problem, its output could
    // appear here, so an empty string shows that it stopped first.
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
  }
}

// A file the driver would write over one of the keymaps it reads is refused before anything is
// written, whatever name reaches the keymap (the same path, another spelling, a link).
TEST_F(CommandLineThroughTheProgram, RefusesToWriteOverAKeymap) {
  // A second name for the same file. The cases use it on both sides: once as the keymap with the
  // real path as the output, and once as the output with the real path as the keymap. Following
  // links for only one of the two names would miss a case.
  const std::string link = dir_.file("link.ini");
  // This overload throws when the link cannot be made, so the test fails at this point and does
  // not go on to cases that would prove nothing.
  std::filesystem::create_symlink(keymap_, link);
  // Gives a path with "/./" in the middle, which differs from keymap_ as text but leads to the
  // same file. A check that merely compared the two strings would let it through.
  const std::string other_spelling = dir_.file(".") + "/k.ini";
  // The expected messages quote both names as they were typed, not in a resolved form, so that the
  // user recognizes them. With "-f link" and the real path after --chart-compact, the message
  // names the real path first and then the link.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {{"-f", keymap_, "--record", keymap_},
       "plectrel: --record " + keymap_ + " is the keymap " + keymap_ +
           ": it would be overwritten; name another file\n"},
      {{"-f", keymap_, "--chart=" + other_spelling},
       "plectrel: --chart " + other_spelling + " is the keymap " + keymap_ +
           ": it would be overwritten; name another file\n"},
      {{"-f", link, "--chart-compact", keymap_},
       "plectrel: --chart-compact " + keymap_ + " is the keymap " + link +
           ": it would be overwritten; name another file\n"},
      {{"-f", keymap_, "--replay", stream_, "--tape", link},
       "plectrel: --tape " + link + " is the keymap " + keymap_ +
           ": it would be overwritten; name another file\n"},
  };
  for (const auto& c : kCases) {
    const auto result = testing::run_driver(c.args);
    EXPECT_EQ(result.status, kCommandLineProblemStatus) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.args);
    // Status and message alone would not notice a driver that opened the output first and checked
    // afterwards, because opening for writing can already empty the file. The content is read
    // after each run, so the first case that does damage is the first to fail here.
    EXPECT_EQ(read_file(keymap_), "0 0L00 = \"a\"\n") << ::testing::PrintToString(c.args);
  }
}

// The settings reach the driver: a tap, then the chord held for 20 packets, typed as text.
TEST_F(CommandLineThroughTheProgram, TheRepeatSettingsReachTheDriver) {
  // Packets by position: 0, then 4 and 0 for the tap, then twenty packets of 4 for the hold, then
  // 0 for the release. The counts in the table below depend on the length of the hold, so changing
  // it means working them out again.
  std::string stream;
  for (const ChordCode code :
       {0, 4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0}) {
    const Packet p = encode_packet(code, MouseMode::Off, 0, 0);
    stream.append(p.begin(), p.end());
  }
  const std::string held = dir_.write("held.bin", stream);
  // The tap and the start of the hold type one "a" each, so each expected length is 2 plus the
  // repeats. By default, packets 15 to 20 of the hold repeat: 2 + 6 = 8. A delay of 104 ms is
  // 4.992 packets, so 5, and packets 5 to 20 give 16 more. With an interval of 6 the repeat after
  // packet 15 would fall on packet 21, after the release, which leaves 3. A window of 0 allows no
  // repeat at all.
  const struct {
    std::vector<std::string> options;
    std::string typed;
  } kCases[] = {
      {{}, std::string(8, 'a')},  // from the 15th packet of the hold: 6 repeats
      {{"--repeat-window", "0"}, "aa"},
      {{"--repeat-delay", "104"}, std::string(18, 'a')},    // 5 packets: 16 repeats
      {{"--repeat-interval", "125"}, std::string(3, 'a')},  // 6 packets: packet 15 only
  };
  for (const auto& c : kCases) {
    // Text output contains just the characters typed, so the number of letters is the number of
    // presses. The case's options are added after these common arguments, and the empty list of
    // the first case leaves the driver's defaults in force.
    std::vector<std::string> args{"-f", keymap_, "--replay", held, "--output", "text"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto result = testing::run_driver(args);
    EXPECT_EQ(result.status, 0) << ::testing::PrintToString(args) << result.err;
    EXPECT_EQ(result.out, c.typed) << ::testing::PrintToString(args);
  }
}

// Runs the same replay with both spellings and requires the same output from each. The first run
// is checked by itself before that, as two runs failing in the same way would also be equal.
TEST_F(CommandLineThroughTheProgram, ValuesMayFollowAnEqualsSign) {
  const auto spaced =
      testing::run_driver({"-f", keymap_, "--replay", stream_, "--output", "trace"});
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  // 0x41 is the key that the keymap's "a" presses in the trace. This is an ASSERT because
  // comparing the second run with a trace that lacks the key would say nothing.
  ASSERT_NE(spaced.out.find("key down 0x41"), std::string::npos) << spaced.out;
  // Only the long options take the equals sign here; -f keeps its keymap as a separate argument.
  const auto joined = testing::run_driver({"-f", keymap_, "--replay=" + stream_, "--output=trace"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, spaced.out);
  EXPECT_EQ(joined.err, spaced.err);
}

// A warning, unlike a problem, leaves the status at 0 and lets the program do what the remaining
// arguments ask. Printing the version is a handy mode for showing this, since its output is one
// known line.
TEST_F(CommandLineThroughTheProgram, SkippedArgumentsAreNamedInWarningsAndConsumeNothing) {
  // In the first case two warnings are expected, because -F does not take the path after it as a
  // value. In the second, -f without a keymap is only a warning, whereas "--replay" without its
  // value is a problem that ends with status 2.
  const struct {
    std::vector<std::string> args;
    std::string warnings;
  } kCases[] = {
      // -F is not -f: skipped, and the keymap after it is a stray word, skipped too.
      {{"-F", keymap_, "--version"},
       "plectrel: warning: ignoring -F: the only single-dash options are -f, -h and -V\n"
       "plectrel: warning: ignoring " +
           keymap_ + ": a keymap is named with -f " + keymap_ + "\n"},
      {{"--version", "-f"}, "plectrel: warning: ignoring -f at the end: it names no keymap\n"},
  };
  for (const auto& c : kCases) {
    const auto result = testing::run_driver(c.args);
    EXPECT_EQ(result.status, 0) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.warnings) << ::testing::PrintToString(c.args);
    // The literals are joined at compile time, so PLECTREL_VERSION must be defined as a quoted
    // string for this file to compile.
    EXPECT_EQ(result.out, "plectrel " PLECTREL_VERSION "\n");
  }
  // The argument after a skipped one is examined normally: here the keymap is loaded.
  const auto typed =
      testing::run_driver({"-fx", "-f", keymap_, "--replay", stream_, "--output", "trace"});
  EXPECT_EQ(typed.status, 0) << typed.err;
  // Searching backwards from position 0 can only match at position 0, so this asks whether
  // standard error begins with the warning. Text after it is allowed, which an equality check
  // would forbid.
  EXPECT_EQ(
      typed.err.rfind(
          "plectrel: warning: ignoring -fx: the only single-dash options are -f, -h and -V\n", 0),
      0u)
      << typed.err;
  // The key proves that the second argument was read as an ordinary -f with its keymap. If -fx had
  // swallowed "-f", the path would have been a stray word and this binding would not have been
  // loaded from it.
  EXPECT_NE(typed.out.find("key down 0x41"), std::string::npos) << typed.out;
}

// Milliseconds to the nearest packet at the device's 48 packets a second; without the options,
// the keyboard's own counts.
TEST(CommandLine, ComfortSettingsAreKeptInPacketsOfTheDevice) {
  // The settings are delay, interval and window in packets, then the pointer speed in percent.
  // Packets are milliseconds times 48 / 1000, rounded: 313 ms is 15.024, so 15; 21 ms is 1.008, so
  // 1; 396 ms is 19.008, so 19, which are the default values again. The smallest interval allowed,
  // 20 ms, is 0.96 and rounds up to 1, so an accepted interval does not become 0.
  const struct {
    std::vector<std::string> args;
    DriverSettings settings;
  } kCases[] = {
      {{}, {{15, 1, 19}, 100}},
      {{"--repeat-delay", "313", "--repeat-interval", "21", "--repeat-window", "396"},
       {{15, 1, 19}, 100}},
      {{"--repeat-delay=50", "--repeat-interval=20", "--repeat-window=0"}, {{2, 1, 0}, 100}},
      {{"--repeat-delay", "2000", "--repeat-interval", "1000", "--repeat-window", "2000"},
       {{96, 48, 96}, 100}},
      // 500 ms is 24 packets; 100 ms is 4.8, so 5; 31 ms is 1.488, so 1; 32 ms 1.536, so 2.
      {{"--repeat-delay", "500", "--repeat-interval", "100", "--repeat-window", "31"},
       {{24, 5, 1}, 100}},
      {{"--repeat-window", "32", "--pointer-speed", "250"}, {{15, 1, 2}, 250}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = parse_command_line(c.args);
    EXPECT_TRUE(line.problems.empty()) << ::testing::PrintToString(line.problems);
    EXPECT_EQ(line.driver_settings.repeat.delay, c.settings.repeat.delay);
    EXPECT_EQ(line.driver_settings.repeat.interval, c.settings.repeat.interval);
    EXPECT_EQ(line.driver_settings.repeat.window, c.settings.repeat.window);
    EXPECT_EQ(line.driver_settings.pointer_speed_percent, c.settings.pointer_speed_percent);
  }
  // The defaults are checked on a freshly made object too, without the parser. The empty case
  // above shows what the parser hands over, and this shows what code that builds DriverSettings
  // itself gets.
  const DriverSettings defaults;
  EXPECT_EQ(defaults.repeat.delay, 15);
  EXPECT_EQ(defaults.repeat.interval, 1);
  EXPECT_EQ(defaults.repeat.window, 19);
  EXPECT_EQ(defaults.pointer_speed_percent, 100);
}

// Each system reads and lists only its own options: Linux's XKB layout, Unicode entry and
// SIGHUP are nothing on Windows, where "/?" asks for the help as of any Windows program.
TEST(CommandLineSystems, EachSystemHasItsOwnOptions) {
  using OS = OperatingSystem;
  // The parser returns bare sentences, without the "plectrel: " in front and the line end that the
  // program's own output has. A mode is set even when there are problems: "--layout de --check" on
  // Windows still gives Check. The caller therefore has to look at the problems before it acts on
  // the mode.
  const struct {
    OS system;
    std::vector<std::string> args;
    RunMode mode;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
  } kCases[] = {
      {OS::Windows, {"/?"}, RunMode::Help, {}, {}},
      // -h and -V as everywhere else, on both systems; -H and -v are no options.
      {OS::Linux, {"-h"}, RunMode::Help, {}, {}},
      {OS::Windows, {"-h"}, RunMode::Help, {}, {}},
      {OS::Linux, {"-V"}, RunMode::Version, {}, {}},
      {OS::Windows, {"-V"}, RunMode::Version, {}, {}},
      {OS::Linux, {"-V", "-h"}, RunMode::Help, {}, {}},
      {OS::Linux,
       {"-v", "-H", "--check"},
       RunMode::Check,
       {},
       {"ignoring -v: the only single-dash options are -f, -h and -V",
        "ignoring -H: the only single-dash options are -f, -h and -V"}},
      {OS::Windows, {"-f", "k.ini", "/?"}, RunMode::Help, {}, {}},
      {OS::Linux,
       {"/?", "--check"},
       RunMode::Check,
       {},
       {"ignoring /?: a keymap is named with -f /?"}},
      {OS::Linux, {"--layout", "de", "--check"}, RunMode::Check, {}, {}},
      {OS::Windows,
       {"--layout", "de", "--check"},
       RunMode::Check,
       {"--layout is an option of Linux only"},
       {}},
      {OS::Windows,
       {"--unicode-input=ctrl-shift-u"},
       RunMode::Drive,
       {"--unicode-input is an option of Linux only"},
       {}},
      // Linux has SIGHUP and its service manager for these.
      {OS::Windows, {"--reload"}, RunMode::Reload, {}, {}},
      {OS::Windows, {"--quit"}, RunMode::Quit, {}, {}},
      {OS::Linux, {"--quit"}, RunMode::Drive, {"--quit is an option of Windows only"}, {}},
      {OS::Windows,
       {"--quit", "--check"},
       RunMode::Check,
       {"--quit and --check cannot go together: --quit only asks the running plectrel to stop"},
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The system is passed in as a value, so the Windows rules are tested on Linux and the other
    // way round.
    const CommandLine line = parse_command_line(c.args, c.system);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.problems, c.problems);
    EXPECT_EQ(line.warnings, c.warnings);
  }
  const std::string linux_help = usage_text(OS::Linux);
  const std::string windows_help = usage_text(OS::Windows);
  // Each word is looked for in both texts. Checking only that Windows lacks it would also pass if
  // the word had vanished from the help altogether.
  for (const std::string_view linux_only : {"--layout", "--unicode-input", "SIGHUP"}) {
    EXPECT_NE(linux_help.find(linux_only), std::string::npos) << linux_only;
    EXPECT_EQ(windows_help.find(linux_only), std::string::npos) << linux_only;
  }
  for (const std::string_view windows_only : {"--reload", "--quit"}) {
    EXPECT_NE(windows_help.find(windows_only), std::string::npos) << windows_only;
    EXPECT_EQ(linux_help.find(windows_only), std::string::npos) << windows_only;
  }
  for (const std::string_view both : {"-f KEYMAP", "--port PATH", "--wait", "--check", "--help"}) {
    EXPECT_NE(windows_help.find(both), std::string::npos) << both;
    EXPECT_NE(linux_help.find(both), std::string::npos) << both;
  }
  // Aligned, and within 80 columns.
  for (const std::string& help : {linux_help, windows_help}) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << line;
      // Twenty spaces at the start mark a line that continues the description above it, as opposed
      // to one that starts with an option.
      if (line.starts_with("                    ")) {
        // Index 20 is where the descriptions begin, so one more space would put the line out of
        // alignment. A line of exactly twenty spaces does not read out of bounds: a std::string
        // gives a null character at the index equal to its size.
        EXPECT_NE(line[20], ' ') << line;
      }
    }
  }
  // The leading line break ties the match to the start of a line. Two spaces, the ten characters
  // of "-h, --help" and eight more spaces make 20, the same column that the continuation lines are
  // held to.
  EXPECT_NE(linux_help.find("\n  -h, --help        show this text\n"), std::string::npos);
  // A misspelt option is likened to the system's own options only.
  EXPECT_EQ(parse_command_line({"--layuot"}, OS::Linux).problems,
            std::vector<std::string>{
                "unknown option --layuot (did you mean --layout? --help lists the options)"});
  // Windows must still refuse the misspelt word, and with one problem only. Which other option it
  // suggests, if any, is left open; it just must not be --layout, which Windows would refuse as
  // well.
  EXPECT_EQ(parse_command_line({"--layuot"}, OS::Windows).problems.size(), 1u);
  EXPECT_EQ(parse_command_line({"--layuot"}, OS::Windows).problems[0].find("--layout"),
            std::string::npos);
}

// Each thing the program can do is one mode, chosen once by the parser from the options that
// name it (or, without one, from the charts, --which and --replay); the run starts that mode and
// no other. "--help" and "--version" win wherever they stand.
TEST(CommandLineModes, EachModeIsChosenOnceFromItsOptions) {
  using OS = OperatingSystem;
  // More only means that loads_only() is false. It takes in modes that drive the keyboard and also
  // Help, Version and ListPorts, so it does not promise that keymaps are read at all.
  enum class Loads { Keymaps, More };  // whether only the keymaps are read
  // Some options do not choose a mode: --output, --tape, --port and --wait leave it at Drive when
  // they stand without a mode option. --replay chooses Replay only when no trainer option is
  // present; "--train --replay" gives Train in either order, with the replay as its input.
  const struct {
    OS system;
    std::vector<std::string> args;
    RunMode mode;
    Loads loads;
  } kCases[] = {
      {OS::Linux, {}, RunMode::Drive, Loads::More},
      {OS::Linux, {"-f", "k.ini", "--output", "trace"}, RunMode::Drive, Loads::More},
      {OS::Linux, {"--port", "p", "--wait", "--record", "r.bin"}, RunMode::Drive, Loads::More},
      {OS::Linux, {"--tape", "t.txt", "--silence-timeout", "2"}, RunMode::Drive, Loads::More},
      {OS::Linux, {"--replay", "s.bin"}, RunMode::Replay, Loads::More},
      {OS::Linux,
       {"--replay=-", "--output", "text", "--tape", "t.txt"},
       RunMode::Replay,
       Loads::More},
      {OS::Linux, {"--check"}, RunMode::Check, Loads::Keymaps},
      {OS::Linux, {"--dump", "--output", "trace"}, RunMode::Dump, Loads::Keymaps},
      {OS::Linux, {"--chart", "c.svg"}, RunMode::Chart, Loads::Keymaps},
      {OS::Linux, {"--chart-compact", "c.svg"}, RunMode::Chart, Loads::Keymaps},
      {OS::Linux, {"--chart", "c.svg", "--chart-compact", "d.svg"}, RunMode::Chart, Loads::Keymaps},
      {OS::Linux, {"--which", "ab"}, RunMode::Which, Loads::Keymaps},
      {OS::Linux, {"--train"}, RunMode::Train, Loads::More},
      {OS::Linux, {"--train", "--replay", "s.bin", "--seed", "3"}, RunMode::Train, Loads::More},
      {OS::Linux, {"--replay", "s.bin", "--train"}, RunMode::Train, Loads::More},
      {OS::Linux, {"--train-text", "t.txt", "--port", "p"}, RunMode::Train, Loads::More},
      {OS::Linux, {"--stats"}, RunMode::Stats, Loads::Keymaps},
      {OS::Linux, {"--list-ports", "--output", "trace"}, RunMode::ListPorts, Loads::More},
      {OS::Linux, {"--list-keys", "--output", "trace"}, RunMode::ListKeys, Loads::Keymaps},
      {OS::Windows, {"--reload"}, RunMode::Reload, Loads::More},
      {OS::Windows, {"--quit", "-f", "k.ini"}, RunMode::Quit, Loads::More},
      {OS::Linux, {"--help"}, RunMode::Help, Loads::More},
      {OS::Linux, {"--chart", "c.svg", "--help"}, RunMode::Help, Loads::More},
      {OS::Linux, {"--replay", "s.bin", "-h"}, RunMode::Help, Loads::More},
      {OS::Linux, {"--which", "x", "--version"}, RunMode::Version, Loads::More},
      {OS::Linux, {"-V", "--train"}, RunMode::Version, Loads::More},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine line = parse_command_line(c.args, c.system);
    // Comparing with an empty list, not just asking whether it is empty, makes GoogleTest print
    // the unexpected sentences when it fails.
    EXPECT_EQ(line.problems, std::vector<std::string>{});
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.loads_only(), c.loads == Loads::Keymaps);
  }
}

// Options of two modes, or an option that means nothing in the mode chosen, stop the program
// with a sentence naming both and why; every such pair is named.
TEST(CommandLineModes, OptionsThatCannotGoTogetherAreEachNamedWithTheReason) {
  using OS = OperatingSystem;
  // The lists are compared whole, so both a missing pair and an additional one fail. The reason
  // after the colon belongs to the option named first, so the order within a pair matters: "--tape
  // t.txt --list-keys" is explained by --list-keys. Three options that exclude each other make
  // three pairs, as in the last case.
  const struct {
    OS system;
    std::vector<std::string> args;
    std::vector<std::string> problems;
  } kCases[] = {
      {OS::Linux,
       {"--replay", "s.bin", "--port", "p"},
       {"--replay and --port cannot go together: a replay reads a file, not a serial port"}},
      {OS::Linux,
       {"--list-ports", "--which", "x"},
       {"--list-ports and --which cannot go together: --list-ports only lists the serial ports "
        "and stops"}},
      {OS::Linux,
       {"--list-keys", "--train"},
       {"--list-keys and --train cannot go together: --list-keys only lists the key names and "
        "stops"}},
      {OS::Linux,
       {"--tape", "t.txt", "--list-keys"},
       {"--list-keys and --tape cannot go together: --list-keys only lists the key names and "
        "stops"}},
      {OS::Linux,
       {"--wait", "--chart", "c.svg"},
       {"--wait and --chart cannot go together: --wait waits for the device, which only the "
        "serial link looks for"}},
      {OS::Linux,
       {"--check", "--which", "x"},
       {"--check and --which cannot go together: --check only loads the keymaps and stops"}},
      {OS::Linux,
       {"--dump", "--chart-compact", "c.svg"},
       {"--dump and --chart-compact cannot go together: --dump only loads the keymaps and stops"}},
      {OS::Linux,
       {"--chart", "c.svg", "--which", "x"},
       {"--chart and --which cannot go together: --chart only loads the keymaps and stops"}},
      {OS::Linux,
       {"--chart-compact", "c.svg", "--record", "r.bin"},
       {"--chart-compact and --record cannot go together: --chart-compact only loads the keymaps "
        "and stops"}},
      {OS::Linux,
       {"--which", "x", "--port", "p"},
       {"--which and --port cannot go together: --which only loads the keymaps and stops"}},
      {OS::Linux,
       {"--train", "--stats"},
       {"--train and --stats cannot go together: the trainer reads the keyboard itself and types "
        "nothing"}},
      {OS::Linux,
       {"--output", "trace", "--train"},
       {"--train and --output cannot go together: the trainer reads the keyboard itself and types "
        "nothing"}},
      {OS::Linux,
       {"--train-text", "t.txt", "--tape", "u.txt"},
       {"--train-text and --tape cannot go together: the trainer reads the keyboard itself and "
        "types nothing"}},
      {OS::Linux,
       {"--stats", "--replay", "s.bin"},
       {"--stats and --replay cannot go together: --stats only loads the keymaps and reports"}},
      {OS::Windows,
       {"--reload", "--quit"},
       {"--reload and --quit cannot go together: --reload only asks the running plectrel to read "
        "its keymaps again"}},
      {OS::Windows,
       {"--list-ports", "--reload"},
       {"--reload and --list-ports cannot go together: --reload only asks the running plectrel to "
        "read its keymaps again"}},
      {OS::Windows,
       {"--quit", "--train"},
       {"--quit and --train cannot go together: --quit only asks the running plectrel to stop"}},
      {OS::Linux,
       {"--tape", "t.txt", "--stats"},
       {"--tape and --stats cannot go together: the tape is written while the driver types"}},
      // In the order of the table of conflicts, each pair once.
      {OS::Linux,
       {"--stats", "--check", "--dump"},
       {"--check and --dump cannot go together: --check only loads the keymaps and stops",
        "--stats and --check cannot go together: --stats only loads the keymaps and reports",
        "--stats and --dump cannot go together: --stats only loads the keymaps and reports"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(parse_command_line(c.args, c.system).problems, c.problems);
  }
}

// Any two options that each name what the program does must either work together or stop it with
// a problem, in either order: otherwise the later one would win without a word and the earlier
// one would be dropped.
TEST(CommandLineModes, NoTwoModesWhereTheLaterWinsSilently) {
  using OS = OperatingSystem;
  // The options that need a value have one here. Without it the parser would report the missing
  // value, and a pair that it accepts silently would look refused. The list is kept by hand, so a
  // new option that chooses a mode has to be added for its pairs to be tried. --help and --version
  // are left out because they are meant to win over the others.
  const std::vector<std::vector<std::string>> kModeOptions = {
      {"--list-ports"}, {"--list-keys"},       {"--check"},
      {"--dump"},       {"--chart", "c.svg"},  {"--chart-compact", "d.svg"},
      {"--which", "x"}, {"--train"},           {"--train-text", "t.txt"},
      {"--stats"},      {"--replay", "s.bin"}, {"--reload"},
      {"--quit"},
  };
  // The pairs that make one run: both charts at once, and the trainer on its text or a replay.
  const std::vector<std::pair<std::string, std::string>> kTogether = {
      {"--chart", "--chart-compact"},
      {"--train", "--train-text"},
      {"--train", "--replay"},
      {"--train-text", "--replay"},
  };
  // Looks at the pair both ways round, so kTogether needs each combination only once although the
  // loops below try both orders.
  const auto together = [&](const std::string& a, const std::string& b) {
    return std::any_of(kTogether.begin(), kTogether.end(), [&](const auto& pair) {
      return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
    });
  };
  // Thirteen options give 13 × 12 = 156 ordered pairs on Windows. Linux leaves out two of them,
  // which makes 11 × 10 = 110.
  for (const OS system : {OS::Linux, OS::Windows}) {
    for (const auto& first : kModeOptions) {
      for (const auto& second : kModeOptions) {
        // The same option twice is a different question from two modes competing, and the parser
        // has its own "given twice" message for repeated options.
        if (first[0] == second[0]) continue;
        // These two belong to Windows. On Linux the option by itself is already a problem, as the
        // --quit case further up shows, so such a pair would pass without telling anything about
        // the conflict.
        if (system == OS::Linux && (first[0] == "--reload" || first[0] == "--quit" ||
                                    second[0] == "--reload" || second[0] == "--quit")) {
          continue;
        }
        std::vector<std::string> args = first;
        args.insert(args.end(), second.begin(), second.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const CommandLine line = parse_command_line(args, system);
        // An allowed pair must bring no problem of any kind, which also confirms that the values
        // in kModeOptions are acceptable to the parser.
        if (together(first[0], second[0])) {
          EXPECT_TRUE(line.problems.empty()) << ::testing::PrintToString(line.problems);
        } else {
          // Only the presence of a problem matters here; the exact sentences are the business of
          // the test above. A conflict missing from the parser's table shows up at this line, with
          // the two options in the trace.
          EXPECT_FALSE(line.problems.empty()) << "mode chosen silently";
        }
      }
    }
  }
}

// The silence time-out in seconds, to the millisecond; half a second unless given.
TEST(SilenceTimeOutOption, TakesSecondsOrZero) {
  using std::chrono::milliseconds;
  // Both ends of the range, 0.1 and 60, are accepted, while 0.05 and 61 are refused in the table
  // of problems near the top. 0 lies below the range but is allowed as the way to turn the
  // time-out off, and it is kept as a duration of zero. A fraction is kept as well: 1.25 becomes
  // 1250 ms and is not cut to whole seconds.
  const struct {
    std::vector<std::string> args;
    milliseconds timeout;
  } kCases[] = {
      {{}, milliseconds(500)},
      {{"--silence-timeout", "0"}, milliseconds(0)},
      {{"--silence-timeout=0.1"}, milliseconds(100)},
      {{"--silence-timeout=2"}, milliseconds(2000)},
      {{"--silence-timeout", "1.25"}, milliseconds(1250)},
      {{"--silence-timeout=60"}, milliseconds(60000)},
  };
  for (const auto& c : kCases) {
    const CommandLine line = parse_command_line(c.args);
    EXPECT_TRUE(line.problems.empty()) << ::testing::PrintToString(c.args);
    EXPECT_EQ(line.silence_timeout, c.timeout) << ::testing::PrintToString(c.args);
  }
}

// In "--ouptut" the p and t have changed places, which would cost two edits if only replacing,
// inserting and deleting were counted. "ENTR" lacks one letter, an empty string needs all three
// letters of "TAB", and "kitten" needs two replacements and one insertion to become "sitting".
TEST(NearestName, CountsASwappedPairAsOneEdit) {
  EXPECT_EQ(edit_distance("--ouptut", "--output"), 1u);
  EXPECT_EQ(edit_distance("ENTR", "ENTER"), 1u);
  EXPECT_EQ(edit_distance("", "TAB"), 3u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  // "ENTR" is one edit from "ENTER" but two from "END", and "EDN" is one swap from "END". Each has
  // a single nearest name, so the results do not depend on how a tie is settled.
  const std::string_view names[] = {"ESCAPE", "ENTER", "END"};
  EXPECT_EQ(nearest_name("ENTR", names), "ENTER");
  EXPECT_EQ(nearest_name("EDN", names), "END");
  // With no names to choose from there is no nearest one, so callers must be ready for an empty
  // result.
  EXPECT_EQ(nearest_name("X", {}), std::nullopt);
  // A hint only where it is likely what was meant.
  EXPECT_EQ(likely_meant("ENTR", names), "ENTER");
  // A list with names in it can still give no hint. None of the three is close to "QWERTY", and
  // suggesting one would mislead the user more than saying nothing.
  EXPECT_EQ(likely_meant("QWERTY", names), std::nullopt);
}

}  // namespace
}  // namespace plectrel
