// Golden cases: each tests/golden/*.case holds a keymap, a packet stream and the exact output the
// real program prints for them (`plectrel -f KEYMAP --replay STREAM --output trace`), after its
// banner.
//
// Case file sections, each introduced by a line of its own:
//   keymap:  the keymap file, verbatim
//   stream:  one packet per line: CODE [mouse] [tilt TX TY] [xN], CODE in hex (0x..) or decimal,
//            TX TY centred tilt values, xN the packet N times; or "bytes B B ..." for raw bytes
//            in hex. Text after '#' is a comment.
//   expect:  the expected output lines; lines starting with '#' are comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "recognizer/packet.hpp"
#include "support/packet_stream_text.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

constexpr std::string_view kBanner =
    "Vennacor Plectrel NT driver (test user mode) version 2.1\n\n"
    "Note: This program has been stripped of all NT specific\n"
    "code, and should run on Windows 95.  The driver will quit\n"
    "when this window is closed. (Minimize for convenience)\n\n";

struct GoldenCase {
  std::string keymap;
  std::string stream;  // bytes
  std::vector<std::string> expected;
};

GoldenCase read_case(const std::filesystem::path& path) {
  std::ifstream in(path);
  GoldenCase c;
  std::string section, line;
  while (std::getline(in, line)) {
    if (line == "keymap:" || line == "stream:" || line == "expect:") {
      section = line;
    } else if (section == "keymap:") {
      c.keymap += line + "\n";
    } else if (section == "stream:") {
      c.stream += testing::stream_line_bytes(line);
    } else if (section == "expect:" && !line.empty() && line[0] != '#') {
      c.expected.push_back(line);
    }
  }
  return c;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::filesystem::path> golden_cases() {
  std::vector<std::filesystem::path> cases;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(PLECTREL_SOURCE_DIR) + "/tests/golden")) {
    if (entry.path().extension() == ".case") cases.push_back(entry.path());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

class Golden : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(Golden, ReplayPrintsExactlyTheExpectedTrace) {
  const GoldenCase c = read_case(GetParam());
  testing::TempDir dir;
  const auto result = testing::run_program(
      {"-f", dir.write("keymap.ini", c.keymap), "--replay", dir.write("stream.bin", c.stream),
       "--output", "trace"},
      dir);
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(result.out.rfind(kBanner, 0), 0u) << result.out;
  const auto actual = lines_of(result.out.substr(kBanner.size()));
  std::string both;
  for (std::size_t i = 0; i < std::max(actual.size(), c.expected.size()); ++i) {
    const std::string a = i < actual.size() ? actual[i] : "(none)";
    const std::string e = i < c.expected.size() ? c.expected[i] : "(none)";
    both += (a == e ? "   " : "!! ") + e + " | " + a + "\n";
  }
  EXPECT_EQ(actual, c.expected) << "expected | actual\n" << both;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(golden_cases()),
                         [](const auto& info) {
                           std::string name = info.param.stem().string();
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace plectrel
