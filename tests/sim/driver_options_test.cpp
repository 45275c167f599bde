// The driver's --record and --output text: how they are read, and what the record file does
// when it cannot be opened or written.
#include <gtest/gtest.h>

#include <sstream>

#include "app/byte_recorder.hpp"
#include "app/command_line.hpp"
#include "support/child_process.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

TEST(DriverOptions, RecordAndTextOutputAreRead) {
  const CommandLine line =
      parse_command_line({"--record", "session.bin", "--output", "text", "--port", "p"});
  EXPECT_EQ(line.record_path, "session.bin");
  EXPECT_EQ(line.output, OutputKind::Text);
  EXPECT_EQ(line.unicode_input, UnicodeInput::None);
  EXPECT_TRUE(line.problems.empty());
  EXPECT_EQ(parse_command_line({"--unicode-input", "ctrl-shift-u"}).unicode_input,
            UnicodeInput::CtrlShiftU);
}

TEST(DriverOptions, ProblemsAreNamed) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--record"}, "--record needs a value"},
      {{"--record", "a", "--replay", "b"},
       "--replay and --record cannot go together: --record records the device; a replay has "
       "nothing to record"},
      {{"--output", "words"}, "unknown output \"words\" (use trace, text, chords or system)"},
      {{"--unicode-input", "ibus"}, "unknown Unicode input \"ibus\" (use ctrl-shift-u)"},
  };
  for (const auto& [args, problem] : cases) {
    EXPECT_EQ(parse_command_line(args).problems, std::vector<std::string>{problem}) << problem;
  }
}

TEST(ByteRecorder, AppendsEveryByteAtOnce) {
  testing::TempDir dir;
  const std::string path = dir.write("record.bin", "ab");
  std::ostringstream err;
  auto recorder = ByteRecorder::open(path, err);
  ASSERT_TRUE(recorder) << recorder.error().message;
  for (std::uint8_t byte : {0x00, 0x80, 0xFF}) recorder.value().record(byte);
  // Unbuffered: the bytes are in the file while the recorder is still open.
  EXPECT_EQ(testing::read_file(path), std::string("ab\x00\x80\xFF", 5));
  EXPECT_EQ(err.str(), "");
}

TEST(ByteRecorder, AFailedWriteIsReportedOnceAndRecordingStops) {
  std::ostringstream err;
  auto recorder = ByteRecorder::open("/dev/full", err);
  ASSERT_TRUE(recorder) << recorder.error().message;
  for (int i = 0; i < 3; ++i) recorder.value().record(0x42);
  EXPECT_EQ(err.str(), "plectrel: recording to /dev/full stopped: No space left on device\n");
}

TEST(ByteRecorder, AFileThatCannotBeOpenedStopsTheDriverBeforeTheDevice) {
  testing::TempDir dir;
  const std::string keymap = dir.write("k.ini", "0 L000 = \"e\"\n");
  const std::string path = dir.file("no-such-dir/record.bin");
  const testing::Finished driver = testing::run_to_end(
      PLECTREL_EXECUTABLE,
      {"-f", keymap, "--output", "trace", "--record", path, "--port", dir.file("no-port")});
  EXPECT_EQ(driver.status, 1);
  EXPECT_EQ(driver.err, "plectrel " PLECTREL_VERSION "\nplectrel: cannot open the record file " +
                            path + ": No such file or directory\n");
}

}  // namespace
}  // namespace plectrel
