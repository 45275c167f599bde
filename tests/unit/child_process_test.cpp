// The one way the tests start programs: what each program gets, what the test reads back, the
// status of its end, and that a test failing half-way leaves no process behind.
#include "support/child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel::testing {
namespace {

using std::chrono::milliseconds;

Launch shell(const std::string& script) {
  return launch_of("/bin/sh", {"-c", script});
}

// Whether a process `pid` exists at all, a zombie included.
bool exists(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

TEST(ChildProcess, AProgramStillRunningWhenItGoesIsKilledAndReaped) {
  pid_t pid = -1;
  {
    ChildProcess sleeper(launch_of("/bin/sleep", {"60"}));
    pid = sleeper.pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(exists(pid));
  }
  EXPECT_FALSE(exists(pid)) << "left behind, or left as a zombie";
}

TEST(ChildProcess, ReportsTheExitStatusOrTheSignalThatEndedIt) {
  ChildProcess exiting(shell("exit 3"));
  EXPECT_EQ(exiting.wait_for_exit(), 3);
  EXPECT_EQ(exiting.exit_status(), 3);

  ChildProcess stopped(launch_of("/bin/sleep", {"60"}));
  EXPECT_EQ(stopped.wait_for_exit(milliseconds(50)), std::nullopt) << "ended by itself";
  EXPECT_EQ(stopped.stop_with(SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(stopped.exit_status(), std::nullopt);

  EXPECT_EQ(run_to_end("/nonexistent/program", {}).status, 127);
}

TEST(ChildProcess, ReadsEachOutputByLineAndByTextWithADeadline) {
  ChildProcess program(shell("echo one; echo two >&2; printf 'x-x'; exec sleep 60"));
  EXPECT_TRUE(program.wait_for_line(Channel::Out, "one"));
  EXPECT_TRUE(program.wait_for_line(Channel::Err, "two"));
  EXPECT_FALSE(program.wait_for_line(Channel::Err, "one", 1, milliseconds(100)));
  // Each wait for text looks after what the one before found.
  EXPECT_TRUE(program.wait_for_text(Channel::Out, "x"));
  EXPECT_TRUE(program.wait_for_text(Channel::Out, "x"));
  const auto before = ChildProcess::Clock::now();
  EXPECT_FALSE(program.wait_for_text(Channel::Out, "x", milliseconds(200)));
  EXPECT_GE(ChildProcess::Clock::now() - before, milliseconds(200));
  EXPECT_EQ(program.text(Channel::Out), "one\nx-x");
  EXPECT_EQ(program.lines(Channel::Out), std::vector<std::string>{"one"});
}

TEST(ChildProcess, GivesTheEnvironmentAndTakesInputOnAPipe) {
  Launch echo = shell("read line; echo \"$line $PLECTREL_CHILD_TEST ${PATH:+path}\"");
  echo.environment = environment_with({"PLECTREL_CHILD_TEST=set"});
  echo.stdin_path.clear();
  ChildProcess program(echo);
  program.write_input("typed\n");
  EXPECT_TRUE(program.wait_for_line(Channel::Out, "typed set path")) << program.text(Channel::Out);
  EXPECT_EQ(program.wait_for_exit(), 0);

  // The whole environment when given one; the test's own with changes set over it, once each.
  Launch only = launch_of("/usr/bin/env", {});
  only.environment = std::vector<std::string>{"ONLY=this"};
  EXPECT_EQ(run_to_end(only).out, "ONLY=this\n");
  only.environment = environment_with({"PATH=/bin"});
  ChildProcess env(only);
  ASSERT_EQ(env.wait_for_exit(), 0);
  const auto lines = env.lines(Channel::Out);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("PATH="); }),
            1)
      << env.text(Channel::Out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "PATH=/bin"), lines.end());
  EXPECT_GT(lines.size(), 1u) << "the test's own environment is kept";
}

TEST(ChildProcess, RunsAsTheUserAndGroupsItIsGiven) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may run a program as another user";
  Launch launch = shell("id -u; id -g; id -G");
  launch.identity = Launch::Identity{65534, 65534, {}};
  EXPECT_EQ(run_to_end(launch).out, "65534\n65534\n65534\n");
  launch.identity->groups = {65534, 0};
  EXPECT_EQ(run_to_end(launch).out, "65534\n65534\n65534 0\n");
}

// A program that writes more than a pipe holds waits for a reader; a wait that reads meanwhile
// lets it finish.
TEST(ChildProcess, AWaitReadsThePipesUnlessToldToLeaveThem) {
  ChildProcess writer(shell("head -c 200000 /dev/zero"));
  EXPECT_EQ(writer.wait_for_exit(milliseconds(300), WhileWaiting::LeaveOutput), std::nullopt);
  EXPECT_EQ(writer.wait_for_exit(), 0);
  EXPECT_EQ(writer.text(Channel::Out).size(), 200000u);
}

TEST(ChildProcess, WritesOutputIntoFilesWhenAsked) {
  TempDir dir;
  Launch launch = shell("echo out; echo err >&2");
  launch.stdout_path = dir.file("out");
  launch.stderr_path = dir.file("err");
  const Finished finished = run_to_end(launch);
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.out, "out\n");
  EXPECT_EQ(finished.err, "err\n");
  EXPECT_EQ(read_file(dir.file("out")), "out\n");

  launch.errors_with_output = true;
  EXPECT_EQ(run_to_end(launch).out, "out\nerr\n");
}

// /dev/tty opens only for a process with a controlling terminal; the terminal's CR LF comes
// back as LF.
TEST(ChildProcess, APseudoTerminalIsTheProgramsControllingTerminal) {
  Launch launch = shell("test -t 0 && test -t 1 && test -t 2 && exec 3</dev/tty && echo mine");
  launch.terminal = OnTerminal::AllStreams;
  ChildProcess program(launch);
  EXPECT_EQ(program.wait_for_exit(), 0) << program.text(Channel::Terminal);
  EXPECT_EQ(program.text(Channel::Terminal), "mine\n");

  // Standard input stays as the launch says.
  ChildProcess output_only(terminal_launch_of("/bin/sh",
                                              {"-c", "test -t 0 || echo \"$PLECTREL_CHILD_TEST\""},
                                              {"PLECTREL_CHILD_TEST=not a terminal"}));
  EXPECT_EQ(output_only.wait_for_exit(), 0);
  EXPECT_EQ(output_only.text(Channel::Terminal), "not a terminal\n");
}

TEST(ChildProcess, ClosingTheTerminalHangsItUp) {
  Launch launch = shell("echo ready; exec sleep 60");
  launch.terminal = OnTerminal::AllStreams;
  ChildProcess program(launch);
  ASSERT_TRUE(program.wait_for_text(Channel::Terminal, "ready\n"));
  program.hang_up();
  EXPECT_EQ(program.wait_for_exit(), 128 + SIGHUP);
}

}  // namespace
}  // namespace plectrel::testing
