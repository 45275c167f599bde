// Golden cases: each tests/golden/*.case holds a keymap, a packet stream and the exact output the
// real program prints for them (`plectrel -f KEYMAP --replay STREAM --output trace`): its
// messages, which come before any event, on standard error after the start-up line, then the
// trace, alone on standard output. The case file format is described in support/case_file.hpp;
// KEYMAP in the expected lines stands for the keymap's path.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/banner.hpp"
#include "support/case_file.hpp"
#include "support/driver.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

std::vector<std::filesystem::path> golden_cases() {
  return testing::case_files_in(std::string(PLECTREL_SOURCE_DIR) + "/tests/golden");
}

class Golden : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(Golden, ReplayPrintsExactlyTheExpectedTrace) {
  const testing::CaseFile c = testing::read_case_file(GetParam());
  testing::TempDir dir;
  const std::string keymap = dir.write("keymap.ini", c.keymap);
  const auto result = testing::run_driver(
      {"-f", keymap, "--replay", dir.write("stream.bin", c.stream), "--output", "trace"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto actual = testing::lines_of(testing::after_startup_line(result.err));
  for (std::string& line : actual) {
    for (std::size_t at = 0; (at = line.find(keymap, at)) != std::string::npos;) {
      line.replace(at, keymap.size(), "KEYMAP");
    }
  }
  const auto events = testing::lines_of(result.out);
  actual.insert(actual.end(), events.begin(), events.end());
  EXPECT_EQ(actual, c.expected) << testing::side_by_side(c.expected, actual);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(golden_cases()),
                         [](const auto& info) { return testing::case_test_name(info.param); });

}  // namespace
}  // namespace plectrel
