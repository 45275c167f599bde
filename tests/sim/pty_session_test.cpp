// plectrel-sim as the device on a pseudo-terminal, with the real driver on --port: the driver
// passes its probe on the simulator's lead-in and types the script, --record keeps exactly the
// bytes the driver handled, the probe's included, so that a replay reproduces the session, and
// the simulator's link comes and goes with it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "recognizer/packet_framer.hpp"
#include "sim_session.hpp"

namespace plectrel::testing {
namespace {

constexpr std::size_t kPacketBytes = 5;

// The record holds the bytes the simulator sent, from the 20 the probe read on: none lost, none
// added, none reordered. The simulator goes on sending its last packet until the test has seen
// the whole script recorded, so the record may end with more of that packet, whole ones only.
::testing::AssertionResult is_record_of(const std::string& recorded, const std::string& sent) {
  if (recorded.size() < sent.size()) {
    return ::testing::AssertionFailure()
           << "recorded " << recorded.size() << " of " << sent.size() << " bytes";
  }
  if (recorded.compare(0, sent.size(), sent) != 0) {
    return ::testing::AssertionFailure() << "the record differs from the bytes sent";
  }
  const std::string last_packet = sent.substr(sent.size() - kPacketBytes);
  // The simulator is stopped first: a driver that sees the device go before it is stopped ends
  // the record with the link-break marker.
  const std::string link_break(kLinkBreakMarkerLength, '\0');
  for (std::size_t at = sent.size(); at < recorded.size(); at += kPacketBytes) {
    if (at + link_break.size() == recorded.size() && recorded.substr(at) == link_break) break;
    if (recorded.compare(at, kPacketBytes, last_packet) != 0) {
      return ::testing::AssertionFailure()
             << "after the bytes sent the record holds more than the last packet, at byte " << at;
    }
  }
  return ::testing::AssertionSuccess();
}

class PtySession : public SimSession {
 protected:
  const std::string link_ = dir_.file("port");
  const std::string record_ = dir_.file("record.bin");

  struct Live {
    Finished sim;
    Finished driver;
  };

  // The script played on a pseudo-terminal at `link_` and the driver reading it with --record.
  // A pseudo-terminal drops what its reader has not taken when it closes, and the simulator can
  // see what is left only where the driver's port is not exclusive (as root); on a busy machine
  // the driver may be well behind. So the simulator stays, sending its last packet, until the
  // whole script is in the record; then it is interrupted and the driver stopped. A driver that
  // misses the probe's window because the simulator was slow to start looks again (--wait).
  Live play_live(const std::string& script, const std::vector<std::string>& sim_options = {}) {
    std::error_code absent;
    const auto recorded_before = std::filesystem::file_size(record_, absent);
    const std::size_t whole_script = (absent ? 0 : recorded_before) + play(script).size();
    std::vector<std::string> sim_args = {"-f",        keymap_, "--link", link_,
                                         "--timeout", "30",    "--stay"};
    sim_args.insert(sim_args.end(), sim_options.begin(), sim_options.end());
    sim_args.push_back(script_file(script));
    ChildProcess sim(launch_into_files(PLECTREL_SIM_EXECUTABLE, sim_args, dir_, "sim"));
    EXPECT_TRUE(wait_for_terminal_link(link_));
    ChildProcess driver(launch_into_files(
        PLECTREL_EXECUTABLE,
        {"-f", keymap_, "--port", link_, "--wait", "--output", "trace", "--record", record_}, dir_,
        "driver"));
    EXPECT_TRUE(wait_for_file_size(record_, whole_script)) << "the script never reached the record";
    Live live;
    sim.send(SIGINT);
    live.sim = sim.finish();
    driver.send(SIGTERM);
    live.driver = driver.finish();
    return live;
  }
};

const std::string kScript = "type \"Hello\"\nrepeat 0 R00R 2\nmouse on\ntilt 20 -20\nwait 10\n";

TEST_F(PtySession, RecordAndReplayReproduceTheSessionByteForByte) {
  const Live live = play_live(kScript);
  ASSERT_EQ(live.sim.status, 0) << live.sim.err;
  EXPECT_EQ(live.driver.status, 0) << live.driver.err;

  const std::string sent = play(kScript);
  const std::string recorded = read_file(record_);
  EXPECT_TRUE(is_record_of(recorded, sent));

  // What the driver did live is what it does replaying the record, and replaying the stream.
  const std::vector<std::string> typed_live = trace_lines(live.driver.out);
  EXPECT_EQ(trace_lines(replay(recorded).out), typed_live);
  EXPECT_EQ(trace_lines(replay(sent).out), typed_live);
  ASSERT_FALSE(typed_live.empty());
  EXPECT_EQ(typed_live.front(), "chord 0x0120");                                   // the H
  EXPECT_EQ(std::count(typed_live.begin(), typed_live.end(), "chord 0x00c3"), 4);  // 2 repeats
  EXPECT_EQ(typed_live.back().rfind("mouse move ", 0), 0u);
}

TEST_F(PtySession, AFastScriptArrivesWholeToo) {
  const Live live = play_live(kScript, {"--fast"});
  ASSERT_EQ(live.sim.status, 0) << live.sim.err;
  EXPECT_TRUE(is_record_of(read_file(record_), play(kScript)));
}

TEST_F(PtySession, RecordingAppendsToWhatTheFileHeld) {
  const std::string earlier = play("type \"lo\"\n");
  dir_.write("record.bin", earlier);
  const Live live = play_live("type \"he\"\n", {"--fast"});
  ASSERT_EQ(live.sim.status, 0) << live.sim.err;
  const std::string recorded = read_file(record_);
  ASSERT_EQ(recorded.substr(0, earlier.size()), earlier);
  EXPECT_TRUE(is_record_of(recorded.substr(earlier.size()), play("type \"he\"\n")));
}

TEST_F(PtySession, TheSimulatorSaysWhereItIsAndRemovesItsLink) {
  const Live live = play_live("chord 0 L000\n", {"--fast"});
  ASSERT_EQ(live.sim.status, 0) << live.sim.err;
  EXPECT_EQ(live.sim.out.rfind("/dev/pts/", 0), 0u) << live.sim.out;
  EXPECT_NE(live.sim.err.find("the keyboard is on " + link_), std::string::npos) << live.sim.err;
  EXPECT_FALSE(std::filesystem::is_symlink(link_));
}

TEST_F(PtySession, AStaleLinkIsReplacedAndAnythingElseLeftAlone) {
  std::filesystem::create_symlink(dir_.file("gone"), link_);
  const Live live = play_live("chord 0 L000\n", {"--fast"});
  EXPECT_EQ(live.sim.status, 0) << live.sim.err;

  const std::string file = dir_.write("not-a-link", "keep");
  const Finished refused = run_to_end(PLECTREL_SIM_EXECUTABLE,
                                      {"--link", file, "--timeout", "1", script_file("wait 1\n")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "plectrel-sim: " + file +
                             " exists and is not a symbolic link; not "
                             "replacing it\n");
  EXPECT_EQ(read_file(file), "keep");
}

TEST_F(PtySession, NobodyOpeningThePortEndsTheWaitAfterTheTimeout) {
  const Finished sim = run_to_end(PLECTREL_SIM_EXECUTABLE,
                                  {"--link", link_, "--timeout", "1", script_file("wait 1\n")});
  EXPECT_EQ(sim.status, 1);
  EXPECT_NE(sim.err.find("plectrel-sim: nobody opened the port within 1 s\n"), std::string::npos)
      << sim.err;
  EXPECT_FALSE(std::filesystem::is_symlink(link_));
}

TEST_F(PtySession, AnInterruptedSimulatorStillRemovesItsLink) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ChildProcess sim(launch_into_files(PLECTREL_SIM_EXECUTABLE,
                                       {"--link", link_, script_file("wait 1\n")}, dir_, "sim"));
    ASSERT_TRUE(wait_for_terminal_link(link_));
    sim.send(signal_number);
    const Finished stopped = sim.finish();
    EXPECT_EQ(stopped.status, 1) << signal_number;
    EXPECT_NE(stopped.err.find("plectrel-sim: interrupted\n"), std::string::npos) << stopped.err;
    EXPECT_FALSE(std::filesystem::is_symlink(link_)) << signal_number;
  }
}

}  // namespace
}  // namespace plectrel::testing
