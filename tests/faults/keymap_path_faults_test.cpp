// Keymap paths that name no usable keymap, through the whole program: a directory and a file
// that cannot be read count as files that cannot be opened (each is named with the reason, the
// default keymap is loaded instead, and --check fails); a file of random bytes is read to its end,
// each faulty line reported, and nothing breaks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "app/run.hpp"
#include "run_as_nobody.hpp"
#include "support/banner.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::kStartupLine;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// `plectrel ARGS` in-process, with `default_keymap` as the default keymap path.
Outcome run(const std::vector<std::string>& args, const std::string& default_keymap) {
  std::ostringstream out, err;
  const RunEnvironment env{default_keymap,    {}, out, err, open_system_input, make_serial_port,
                           open_replay_source};
  const int status = run_plectrel(args, env);
  return {status, out.str(), err.str()};
}

class KeymapPathFault : public ::testing::Test {
 protected:
  std::vector<std::string> check_args(const std::string& keymap) {
    return {"-f", keymap, "--check", "--output", "trace"};
  }

  // What --check reports when the default keymap (one binding) was loaded.
  static std::string default_loaded() { return "1 binding, 0 lines rejected\n"; }

  testing::TempDir dir_;
  const std::string default_keymap_ = dir_.write("default.ini", "0 0L00 = \"a\"\n");
};

TEST_F(KeymapPathFault, ADirectoryIsNoKeymapAndTheDefaultIsLoaded) {
  const std::string folder = dir_.file("keymaps");
  std::filesystem::create_directory(folder);
  const Outcome outcome = run(check_args(folder), default_keymap_);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, default_loaded());
  EXPECT_EQ(outcome.err, std::string(kStartupLine) + "Plectrel Keymap: cannot open " + folder +
                             ": Is a directory\n");
}

TEST_F(KeymapPathFault, ADirectoryWithoutADefaultGivesTheDefaultKeymapMessages) {
  const std::string folder = dir_.file("keymaps");
  std::filesystem::create_directory(folder);
  const std::string missing = dir_.file("no-default.ini");
  const Outcome outcome = run(check_args(folder), missing);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, std::string(kStartupLine) + "Plectrel Keymap: cannot open " + folder +
                             ": Is a directory\n");
  EXPECT_EQ(outcome.out, "Plectrel Keymap: Error reading default file " + missing +
                             " !!\nCheck that file exists and try again\n" +
                             "0 bindings, 0 lines rejected\n");
}

// Root reads any file, so the program runs as nobody here; the folder and the default keymap
// are open to everyone, the keymap itself to no one.
TEST_F(KeymapPathFault, AnUnreadableFileIsNoKeymapAndTheDefaultIsLoaded) {
  ASSERT_EQ(::chmod(dir_.file("").c_str(), 0755), 0);
  const std::string locked = dir_.write("locked.ini", "0 00L0 = \"b\"\n0 000L = \"c\"\n");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const auto child = testing::run_as_nobody([&] {
    const Outcome outcome = run(check_args(locked), default_keymap_);
    return std::pair{outcome.status, outcome.out + outcome.err};
  });
  ASSERT_EQ(child.problem, "");
  EXPECT_EQ(child.status, 1);
  EXPECT_EQ(child.text, default_loaded() + std::string(kStartupLine) +
                            "Plectrel Keymap: cannot open " + locked + ": Permission denied\n");
}

// Random bytes, NUL and line feeds included, in several sizes: the file is read to its end; every
// message is a keymap error message; the summary counts them.
TEST_F(KeymapPathFault, AFileOfRandomBytesIsReadToItsEndWithoutHarm) {
  std::mt19937 random(99);
  for (std::size_t size : {1u, 119u, 120u, 4096u, 1u << 20}) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    const Outcome outcome = run(check_args(dir_.write("noise.ini", bytes)), default_keymap_);
    std::istringstream text(outcome.out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "size " << size;
    const std::string summary = lines.back();
    lines.pop_back();
    const auto reported = static_cast<int>(lines.size());
    for (const auto& line : lines) {
      EXPECT_TRUE(line.starts_with(dir_.file("noise.ini") + ":"))
          << "size " << size << ": " << line;
    }
    // --check reports every faulty line (the file's size bounds them).
    int bindings = -1, rejected = -1;
    ASSERT_EQ(std::sscanf(summary.c_str(), "%d bindings, %d lines rejected", &bindings, &rejected),
              2)
        << "size " << size << ": " << summary;
    EXPECT_EQ(reported, rejected) << "size " << size;
    EXPECT_EQ(outcome.status, reported == 0 ? 0 : 1) << "size " << size;
    EXPECT_EQ(outcome.err, kStartupLine) << "size " << size;
  }
}

}  // namespace
}  // namespace plectrel
