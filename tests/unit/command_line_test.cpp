// The command line through the real executable: typos and unknown options, "--name=value",
// options that cannot go together, and the single-dash arguments that are skipped with a
// warning. A command line with a problem must stop with status 2 before anything is opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/command_line.hpp"
#include "base/nearest_name.hpp"
#include "recognizer/packet.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommandLineThroughTheProgram : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", "0 0L00 = \"a\"\n");
  const std::string stream_ = dir_.write("s.bin", tap_of_finger_2());

  static std::string tap_of_finger_2() {
    std::string stream;
    for (ChordCode code : {0, 4, 0}) {
      const Packet p = encode_packet(code, MouseMode::Off, 0, 0);
      stream.append(p.begin(), p.end());
    }
    return stream;
  }
};

TEST_F(CommandLineThroughTheProgram, ProblemsStopWithStatus2AndOneMessageEach) {
  const std::string no_port = dir_.file("no-port");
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
      {{"--tape", dir_.file("t.txt"), "--replay", stream_, "--tape", dir_.file("u.txt")},
       "plectrel: --tape given twice\n"},
      // Every problem is named, not just the first.
      {{"--chekc", "--output", "x"},
       "plectrel: unknown option --chekc (did you mean --check? --help lists the options)\n"
       "plectrel: unknown output \"x\" (use trace, text, chords or system)\n"},
  };
  for (const auto& c : kCases) {
    const auto result = testing::run_program(c.args, dir_);
    EXPECT_EQ(result.status, kCommandLineProblemStatus) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.out, "") << ::testing::PrintToString(c.args);
  }
}

// A file the driver would write over one of the keymaps it reads is refused before anything is
// written, whatever name reaches the keymap (the same path, another spelling, a link).
TEST_F(CommandLineThroughTheProgram, RefusesToWriteOverAKeymap) {
  const std::string link = dir_.file("link.ini");
  std::filesystem::create_symlink(keymap_, link);
  const std::string other_spelling = dir_.file(".") + "/k.ini";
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
    const auto result = testing::run_program(c.args, dir_);
    EXPECT_EQ(result.status, kCommandLineProblemStatus) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.err) << ::testing::PrintToString(c.args);
    EXPECT_EQ(read_file(keymap_), "0 0L00 = \"a\"\n") << ::testing::PrintToString(c.args);
  }
}

TEST_F(CommandLineThroughTheProgram, ValuesMayFollowAnEqualsSign) {
  const auto spaced =
      testing::run_program({"-f", keymap_, "--replay", stream_, "--output", "trace"}, dir_);
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  ASSERT_NE(spaced.out.find("key down 0x41"), std::string::npos) << spaced.out;
  const auto joined =
      testing::run_program({"-f", keymap_, "--replay=" + stream_, "--output=trace"}, dir_);
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out, spaced.out);
  EXPECT_EQ(joined.err, spaced.err);
}

TEST_F(CommandLineThroughTheProgram, SkippedArgumentsAreNamedInWarningsAndConsumeNothing) {
  const struct {
    std::vector<std::string> args;
    std::string warnings;
  } kCases[] = {
      {{"-h", "--version"}, "plectrel: warning: ignoring -h: for help, use --help\n"},
      {{"-V", "--version"}, "plectrel: warning: ignoring -V: for the version, use --version\n"},
      // -F is not -f: skipped, and the keymap after it is a stray word, skipped too.
      {{"-F", keymap_, "--version"},
       "plectrel: warning: ignoring -F: the only single-dash option is -f\n"
       "plectrel: warning: ignoring " +
           keymap_ + ": a keymap is named with -f " + keymap_ + "\n"},
      {{"--version", "-f"}, "plectrel: warning: ignoring -f at the end: it names no keymap\n"},
  };
  for (const auto& c : kCases) {
    const auto result = testing::run_program(c.args, dir_);
    EXPECT_EQ(result.status, 0) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.warnings) << ::testing::PrintToString(c.args);
    EXPECT_EQ(result.out, "plectrel " PLECTREL_VERSION "\n");
  }
  // The argument after a skipped one is examined normally: here the keymap is loaded.
  const auto typed =
      testing::run_program({"-fx", "-f", keymap_, "--replay", stream_, "--output", "trace"}, dir_);
  EXPECT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(
      typed.err.rfind("plectrel: warning: ignoring -fx: the only single-dash option is -f\n", 0),
      0u)
      << typed.err;
  EXPECT_NE(typed.out.find("key down 0x41"), std::string::npos) << typed.out;
}

// The silence time-out in seconds, to the millisecond; half a second unless given.
TEST(SilenceTimeOutOption, TakesSecondsOrZero) {
  using std::chrono::milliseconds;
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

TEST(NearestName, CountsASwappedPairAsOneEdit) {
  EXPECT_EQ(edit_distance("--ouptut", "--output"), 1u);
  EXPECT_EQ(edit_distance("ENTR", "ENTER"), 1u);
  EXPECT_EQ(edit_distance("", "TAB"), 3u);
  EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
  const std::string_view names[] = {"ESCAPE", "ENTER", "END"};
  EXPECT_EQ(nearest_name("ENTR", names), "ENTER");
  EXPECT_EQ(nearest_name("EDN", names), "END");
  EXPECT_EQ(nearest_name("X", {}), std::nullopt);
  // A hint only where it is likely what was meant.
  EXPECT_EQ(likely_meant("ENTR", names), "ENTER");
  EXPECT_EQ(likely_meant("QWERTY", names), std::nullopt);
}

}  // namespace
}  // namespace plectrel
