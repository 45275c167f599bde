// plectrel-sim's streams replayed through the real driver: the key events of typed text (the
// Shift fallback included), exactly N repeats, mouse mode, a stream the probe accepts, and
// scripts that fail before anything is sent.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "recognizer/packet.hpp"
#include "sim_session.hpp"

namespace plectrel::testing {
namespace {

const std::vector<std::string> kTypedHello =
    typed_with_shift("0x0120", "0x48 0x23") + typed("0x0001", "0x45 0x12") +
    typed("0x0080", "0x4c 0x26") + typed("0x0080", "0x4c 0x26") + typed("0x0004", "0x4f 0x18");

const std::vector<std::string> kTypedBang = typed_with_shift("0x00c3", "0x31 0x02");

TEST_F(SimSession, TypeHelloTypesHelloWithTheShiftFallbackForTheCapital) {
  const Finished driver = replay(play("type \"Hello\"\n"));
  EXPECT_EQ(driver.status, 0) << driver.err;
  EXPECT_EQ(trace_lines(driver.out), kTypedHello);
}

TEST_F(SimSession, RepeatNGivesExactlyNRepeats) {
  for (int repeats : {1, 2, 7}) {
    const Finished driver = replay(play("repeat 0 R00R " + std::to_string(repeats) + "\n"));
    std::vector<std::string> expected = kTypedBang;  // the tap
    for (int i = 0; i < repeats; ++i) expected = expected + kTypedBang;
    expected = expected + kTypedBang;  // the release after repeating
    EXPECT_EQ(trace_lines(driver.out), expected) << repeats << " repeats";
  }
}

// A chord tapped twice in a row is typed twice and never repeats: the second tap is far too
// short for a hold.
TEST_F(SimSession, ARepeatedLetterIsTwoTaps) {
  const Finished driver = replay(play("type \"ll\"\nchord 0 000M 14\n"));
  EXPECT_EQ(trace_lines(driver.out), typed("0x0080", "0x4c 0x26") + typed("0x0080", "0x4c 0x26") +
                                         typed("0x0080", "0x4c 0x26"));
}

TEST_F(SimSession, MouseModeMovesThePointerAndPressesButtons) {
  const Finished driver =
      replay(play("mouse on\ntilt 30 0\nwait 12\nchord 0 R000 2\nmouse off\n"
                  "chord 0 L000\n"));
  const std::vector<std::string> moves = {"mouse move 9 0",  "mouse move 14 0", "mouse move 19 0",
                                          "mouse move 19 0", "mouse move 19 0", "mouse move 19 0",
                                          "mouse move 12 0", "mouse move 5 0"};
  const std::vector<std::string> click = {"mouse left down", "mouse left up"};
  EXPECT_EQ(trace_lines(driver.out), moves + click + typed("0x0001", "0x45 0x12"));
}

TEST_F(SimSession, TheStreamIsWellFormedAndStartsIdleForTheProbe) {
  const std::string stream = play(
      "chord SHIFT+NUM+FUNC+CTRL+ALT RRRR\nmouse on\ntilt -255 256\n"
      "wait 2\ntilt 256 -255\nwait 2\n");
  ASSERT_EQ(stream.size() % kPacketSize, 0u);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    ASSERT_TRUE(byte_fits_position(static_cast<std::uint8_t>(stream[i]), i % kPacketSize)) << i;
  }
  const Packet idle = encode_packet(0, MouseMode::Off, 0, 0);
  const std::string idle_bytes(idle.begin(), idle.end());
  for (std::size_t i = 0; i < 20; i += kPacketSize) EXPECT_EQ(stream.substr(i, 5), idle_bytes);
  // The extremes of the chord code and of the tilt survive the trip.
  const auto decode = [&](std::size_t index) {
    Packet packet;
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(index * kPacketSize), kPacketSize,
                packet.begin());
    return decode_packet(packet, 0);
  };
  const std::size_t lead_in = 24;
  EXPECT_EQ(decode(lead_in).chord_code, 0x1FFF);
  EXPECT_EQ(decode(lead_in + 4).tx, -255);
  EXPECT_EQ(decode(lead_in + 4).ty, 256);
  EXPECT_TRUE(decode(lead_in + 4).mouse_mode);
  EXPECT_EQ(decode(lead_in + 6).tx, 256);
  EXPECT_EQ(decode(lead_in + 6).ty, -255);
}

TEST_F(SimSession, StandardInputAndOutputCarryTheSameStream) {
  const std::string script = "type \"hello\"\nrepeat 0 R00R 2\n";
  const std::string input = dir_.write("stdin.sim", script);
  const Finished piped =
      run_to_end(PLECTREL_SIM_EXECUTABLE, {"-f", keymap_, "--out", "-", "--fast", "-"}, input);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, play(script));
}

struct FaultyScript {
  const char* script;
  const char* message;
};

// As the driver's: a problem of the command line is status 2, a misspelt option with the one
// meant.
TEST_F(SimSession, CommandLineProblemsStopWithStatus2) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } kCases[] = {
      {{"--fsat"},
       "plectrel-sim: unknown option --fsat (did you mean --fast? --help lists the "
       "options)\n"},
      {{"--OUT", "x"},
       "plectrel-sim: unknown option --OUT (did you mean --out? --help lists the "
       "options)\n"},
      {{"--out"}, "plectrel-sim: --out needs a value\n"},
  };
  for (const auto& c : kCases) {
    const Finished sim = run_to_end(PLECTREL_SIM_EXECUTABLE, c.args);
    EXPECT_EQ(sim.status, 2) << ::testing::PrintToString(c.args);
    EXPECT_EQ(sim.err, c.err);
  }
}

// Every faulty line is named in one run, as SCRIPT:LINE: error: ..., the way the driver's
// --check names keymap lines.
TEST_F(SimSession, AFaultyScriptStopsWithEveryFaultyLineBeforeAnythingIsSent) {
  const FaultyScript cases[] = {
      {"type \"hello\"\nwait 3\nchord 0 L0X0\n",
       ":3: error: \"L0X0\" is not a finger field (four characters of 0, L, M, R)\n"},
      {"wait 1\ntype \"Hello?\"\n",
       ":2: error: cannot type \"?\": no chord of the keymap types it, by its own binding or "
       "through the Shift fallback\n"},
      // Faults of reading and of playing, in the order of their lines.
      {"hold 0\ntype \"?\"\njump\n",
       ":1: error: \"0\" is not a count from 1 to 1000000\n"
       "SCRIPT:2: error: cannot type \"?\": no chord of the keymap types it, by its own binding "
       "or through the Shift fallback\n"
       "SCRIPT:3: error: unknown step \"jump\" (steps are chord, hold, mouse, press, release, "
       "repeat, tilt, type, wait)\n"},
      {"type \"E\"\n", ""},  // a sanity case: the fallback types it (SHIFT L000)
  };
  for (const auto& c : cases) {
    const std::string script = script_file(c.script);
    const std::string stream = dir_.file("never.bin");
    const Finished sim =
        run_to_end(PLECTREL_SIM_EXECUTABLE, {"-f", keymap_, "--out", stream, "--fast", script});
    if (std::string(c.message).empty()) {
      EXPECT_EQ(sim.status, 0) << sim.err;
      std::filesystem::remove(stream);
      continue;
    }
    EXPECT_EQ(sim.status, 1);
    std::string expected = script + c.message;
    for (std::size_t at; (at = expected.find("SCRIPT")) != std::string::npos;) {
      expected.replace(at, 6, script);
    }
    EXPECT_EQ(sim.err, expected);
    EXPECT_FALSE(std::filesystem::exists(stream)) << c.script;
  }
}

TEST_F(SimSession, KeymapProblemsAreReportedTheDriversWay) {
  const std::string script = script_file("type \"e\"\n");
  const std::string faulty = dir_.write("faulty.ini", "0 L000 = \"e\"\n0 LX00 = ENTER\n");
  const Finished sim = run_to_end(PLECTREL_SIM_EXECUTABLE,
                                  {"-f", faulty, "--out", dir_.file("s.bin"), "--fast", script});
  EXPECT_EQ(sim.status, 0);
  EXPECT_EQ(sim.err, "Error in config file,line 2: Finger field LX00 is invalid\n");

  const Finished missing =
      run_to_end(PLECTREL_SIM_EXECUTABLE,
                 {"-f", dir_.file("missing.ini"), "--out", dir_.file("m.bin"), "--fast", script});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "plectrel-sim: cannot open the keymap " + dir_.file("missing.ini") +
                             ": No such file or directory\n");
}

// --stay: the keyboard goes on reporting its last state, at the device's rate, until it is
// interrupted, and that is a normal end.
TEST_F(SimSession, StaySendsTheLastStateUntilInterrupted) {
  const std::string stream = dir_.file("stay.bin");
  ChildProcess sim(launch_into_files(
      PLECTREL_SIM_EXECUTABLE,
      {"--out", stream, "--fast", "--stay", script_file("mouse on\npress 0 0L00\n")}, dir_, "sim"));
  const std::size_t played = (24 + 1) * kPacketSize;
  ASSERT_TRUE(wait_for_file_size(stream, played + 3 * kPacketSize));
  sim.send(SIGINT);
  const Finished stopped = sim.finish();
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  const std::string bytes = read_file(stream);
  ASSERT_EQ(bytes.size() % kPacketSize, 0u);
  const Packet held = encode_packet(0x04, MouseMode::On, 0, 0);
  for (std::size_t i = played - kPacketSize; i < bytes.size(); i += kPacketSize) {
    EXPECT_EQ(bytes.substr(i, kPacketSize), std::string(held.begin(), held.end())) << i;
  }
}

// A fast session into a file never waits for the device's pace; it must still end on a signal
// rather than play its whole script (here some two hours of packets).
TEST_F(SimSession, AFastSessionIntoAFileEndsOnASignal) {
  std::string script;
  for (int i = 0; i < 400; ++i) script += "wait 1000000\n";
  for (int signal_number : {SIGINT, SIGTERM}) {
    const std::string stream = dir_.file("long" + std::to_string(signal_number) + ".bin");
    ChildProcess sim(launch_into_files(
        PLECTREL_SIM_EXECUTABLE, {"--out", stream, "--fast", script_file(script)}, dir_, "sim"));
    ASSERT_TRUE(wait_for_file_size(stream, 1000 * kPacketSize));
    sim.send(signal_number);
    const Finished stopped = sim.finish();
    EXPECT_EQ(stopped.status, 1) << signal_number;
    EXPECT_EQ(stopped.err, "plectrel-sim: interrupted\n") << signal_number;
  }
}

// A keymap or a script that opens but fails to read (a process's memory file answers EIO) is
// reported with the system's reason; nothing is played and nothing crashes.
TEST_F(SimSession, AFileThatFailsToReadIsReported) {
  const Finished keymap =
      run_to_end(PLECTREL_SIM_EXECUTABLE, {"-f", "/proc/self/mem", "--check", script_file("")});
  EXPECT_EQ(keymap.status, 1);
  EXPECT_EQ(keymap.err,
            "plectrel-sim: cannot read the keymap /proc/self/mem: Input/output error\n");
  const Finished script = run_to_end(PLECTREL_SIM_EXECUTABLE, {"--check", "/proc/self/mem"});
  EXPECT_EQ(script.status, 1);
  EXPECT_EQ(script.err, "plectrel-sim: cannot read /proc/self/mem: Input/output error\n");
}

TEST_F(SimSession, CheckSaysHowLongTheScriptPlaysAndSendsNothing) {
  const Finished sim =
      run_to_end(PLECTREL_SIM_EXECUTABLE, {"--check", script_file("chord 0 L000\nwait 44\n")});
  EXPECT_EQ(sim.status, 0);
  EXPECT_EQ(sim.out, "48 packets after 24 of lead-in: 1.5 s at the device's 48 packets a second\n");
}

TEST_F(SimSession, TheShippedDemoTypesHelloWorld) {
  const std::string source = PLECTREL_SOURCE_DIR;
  const std::string stream = dir_.file("demo.bin");
  const Finished sim =
      run_to_end(PLECTREL_SIM_EXECUTABLE, {"-f", source + "/keymaps/example.ini", "--out", stream,
                                           "--fast", source + "/examples/demo.sim"});
  ASSERT_EQ(sim.status, 0) << sim.err;
  const Finished driver = run_to_end(PLECTREL_EXECUTABLE, {"-f", source + "/keymaps/example.ini",
                                                           "--replay", stream, "--output", "text"});
  EXPECT_EQ(driver.status, 0) << driver.err;
  EXPECT_EQ(driver.out, "Hello, world!!!\n");
}

}  // namespace
}  // namespace plectrel::testing
