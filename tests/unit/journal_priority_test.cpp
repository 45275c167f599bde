// Messages under systemd: when standard error is the journal's stream (JOURNAL_STREAM names its
// device and inode), each line carries its syslog priority, through the real executable; any
// other standard error gets the plain text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "base/message_sink.hpp"
#include "support/child_process.hpp"
#include "support/driver.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace plectrel {
namespace {

TEST(MessageSink, MarksEveryLineWithItsSyslogPriority) {
  const struct {
    Severity severity;
    std::string text;
    std::string marked;
  } kCases[] = {
      {Severity::Error, "one\n", "<3>one\n"},
      {Severity::Warning, "first\n  second\n", "<4>first\n<4>  second\n"},
      {Severity::Information, "plectrel 1\n", "<6>plectrel 1\n"},
      {Severity::Error, "", ""},
  };
  for (const auto& c : kCases) {
    std::ostringstream marked;
    std::ostringstream plain;
    MessageSink(marked, SeverityMarks::SyslogPriority).write(c.severity, c.text);
    MessageSink(plain).write(c.severity, c.text);
    EXPECT_EQ(marked.str(), c.marked);
    EXPECT_EQ(plain.str(), c.text);
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class JournalStream : public ::testing::Test {
 protected:
  // Runs the driver with standard error to a file, and JOURNAL_STREAM naming that file or not.
  std::string run_driver(bool err_is_journal) {
    const std::string err_path = dir_.write("stderr", "");
    struct stat status {};
    EXPECT_EQ(::stat(err_path.c_str(), &status), 0);
    const std::string journal =
        err_is_journal ? std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino)
                       : "1:1";
    testing::Launch launch;
    launch.argv = {PLECTREL_EXECUTABLE,      "-f", keymap_, "--output", "trace", "--port",
                   dir_.file("no-such-port")};
    std::vector<std::string> environment;
    for (char** var = environ; *var != nullptr; ++var) environment.emplace_back(*var);
    environment.push_back("JOURNAL_STREAM=" + journal);
    launch.environment = environment;
    launch.stdout_path = dir_.file("stdout");
    launch.stderr_path = err_path;
    testing::ChildProcess driver(launch);
    driver.wait_for_exit(std::chrono::minutes(5));
    EXPECT_EQ(driver.exit_status(), 1);
    return testing::read_file(err_path);
  }

  testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", "0 0L00 = \"a\"\n");
};

// The start-up line and the device search's report alike: a journal shows the missing keyboard
// as an error, every line of the report included.
TEST_F(JournalStream, StartUpAndDeviceMessagesCarryTheirPriority) {
  const auto lines = lines_of(run_driver(true));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "<6>plectrel " PLECTREL_VERSION);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "<3>Plectrel not detected"), lines.end());
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with("<")) << line;
}

TEST_F(JournalStream, AnotherStandardErrorGetsThePlainText) {
  const auto lines = lines_of(run_driver(false));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "plectrel " PLECTREL_VERSION);
  for (const auto& line : lines) EXPECT_FALSE(line.starts_with("<")) << line;
}

}  // namespace
}  // namespace plectrel
