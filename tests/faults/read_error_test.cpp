// Every file the driver reads, made to fail in each way a file can: a directory, a file that
// opens but fails to read (a process's memory file answers EIO at address 0), and a file that
// is not there. Through the real executable: the system's reason, exit status 1, and no crash.
// And a keymap whose bytes would act on the terminal that shows its messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/driver.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

struct ReadErrorCase {
  const char* name;
  std::vector<std::string> args;  // "DIR/" stands for the test's folder
  std::string message;            // on standard error, with "DIR/" the same
};

class ReadError : public ::testing::TestWithParam<ReadErrorCase> {};

TEST_P(ReadError, IsReportedWithTheSystemsReasonAndStatus1) {
  testing::TempDir dir;
  dir.write("k.ini", "0 0L00 = \"a\"\n");
  std::filesystem::create_directory(dir.file("folder"));
  std::vector<std::string> args;
  for (const auto& arg : GetParam().args) args.push_back(dir.in_folder(arg));
  const testing::Finished result = testing::run_driver(args);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find(dir.in_folder(GetParam().message)), std::string::npos) << result.err;
}

const ReadErrorCase kReadErrors[] = {
    {"ReplayFromAFolder",
     {"-f", "DIR/k.ini", "--output", "trace", "--replay", "DIR/folder"},
     "plectrel: cannot read DIR/folder: Is a directory\n"},
    {"ReplayThatFailsToRead",
     {"-f", "DIR/k.ini", "--output", "trace", "--replay", "/proc/self/mem"},
     "plectrel: cannot read /proc/self/mem: Input/output error\n"},
    {"ReplayThatIsGone",
     {"-f", "DIR/k.ini", "--output", "trace", "--replay", "DIR/gone.bin"},
     "plectrel: cannot open replay file DIR/gone.bin: No such file or directory\n"},
    {"KeymapThatFailsToReadAtCheck",
     {"-f", "/proc/self/mem", "--check"},
     "Plectrel Keymap: cannot read /proc/self/mem: Input/output error\n"},
    {"KeymapThatFailsToReadAtStart",
     {"-f", "/proc/self/mem", "--output", "trace", "--replay", "DIR/folder"},
     "Plectrel Keymap: cannot read /proc/self/mem: Input/output error\n"},
    {"KeymapThatIsGone",
     {"-f", "DIR/gone.ini", "--check"},
     "Plectrel Keymap: cannot open DIR/gone.ini: No such file or directory\n"},
};

INSTANTIATE_TEST_SUITE_P(Sources, ReadError, ::testing::ValuesIn(kReadErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A hostile keymap must not reach the terminal of whoever checks it: its control bytes (an
// escape sequence that clears the screen, a bell, DEL, a C1 control in UTF-8, a byte that is no
// UTF-8) show escaped; ordinary UTF-8 shows as itself.
TEST(HostileKeymap, ShowsItsControlBytesEscaped) {
  testing::TempDir dir;
  const std::string keymap =
      dir.write("hostile.ini", "0 L000 = \x1b[2J\a\x7f\n0 0L00 = \xc2\x9b\xff\xc3\xa9\n");
  const testing::Finished result = testing::run_driver({"-f", keymap, "--check"});
  EXPECT_EQ(result.status, 1);
  const std::string all = result.out + result.err;
  for (const char raw : {'\x1b', '\a', '\x7f', '\x9b', '\xff'}) {
    EXPECT_EQ(all.find(raw), std::string::npos) << static_cast<int>(raw) << ": " << all;
  }
  EXPECT_NE(all.find("\\x1b[2J\\x07\\x7f"), std::string::npos) << all;
  EXPECT_NE(all.find("\\xc2\\x9b\\xff\xc3\xa9"), std::string::npos) << all;
}

}  // namespace
}  // namespace plectrel
