// Without --layout the driver types for the layout of the system's own keyboard settings,
// /etc/default/keyboard. The real executable is run in a mount namespace of its own in which a
// folder of the test stands at /etc/default, so that the file it reads is the test's whatever
// the machine's says. Skipped where no such namespace can be made (no unshare, or neither root
// nor user namespaces allowed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/driver.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

constexpr const char* kSystemSettingsDir = "/etc/default";

std::optional<std::string> program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Runs `argv` with `settings_dir` bind-mounted on /etc/default in a new mount namespace.
testing::Finished run_with_settings_dir(const std::vector<std::string>& unshare,
                                        const std::string& settings_dir,
                                        const std::vector<std::string>& argv,
                                        const testing::TempDir& dir) {
  testing::Launch launch;
  launch.argv = unshare;
  const char* bind_then_run = "mount --bind \"$1\" \"$2\" || exit 125; shift 2; exec \"$@\"";
  launch.argv.insert(launch.argv.end(),
                     {"/bin/sh", "-c", bind_then_run, "sh", settings_dir, kSystemSettingsDir});
  launch.argv.insert(launch.argv.end(), argv.begin(), argv.end());
  launch.stdout_path = dir.file("stdout");
  launch.stderr_path = dir.file("stderr");
  return testing::run_to_end(launch);
}

// The first way of making the namespace that works here: as root a mount namespace alone, else
// a user namespace with it. It works when the bound folder's file is what a program reads.
std::optional<std::vector<std::string>> namespace_with_settings(const std::string& settings_dir,
                                                                const testing::TempDir& dir) {
  const auto unshare = program_on_path("unshare");
  if (!unshare || !std::filesystem::is_directory(kSystemSettingsDir)) return std::nullopt;
  std::vector<std::vector<std::string>> ways;
  if (::geteuid() == 0) ways.push_back({*unshare, "--mount", "--propagation", "private"});
  ways.push_back({*unshare, "--user", "--map-root-user", "--mount", "--propagation", "private"});
  const std::string expected = testing::read_file(settings_dir + "/keyboard");
  for (const auto& way : ways) {
    const auto seen = run_with_settings_dir(
        way, settings_dir, {"/bin/cat", std::string(kSystemSettingsDir) + "/keyboard"}, dir);
    if (seen.status == 0 && seen.out == expected) return way;
  }
  return std::nullopt;
}

TEST(SystemKeyboardSettings, TheDriverTypesForTheLayoutTheSystemFileNamesUnlessToldOtherwise) {
  testing::TempDir dir;
  const std::string settings = dir.file("default");
  std::filesystem::create_directory(settings);
  dir.write("default/keyboard",
            "XKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n");
  const auto way = namespace_with_settings(settings, dir);
  if (!way) GTEST_SKIP() << "no mount namespace with a folder of the test on /etc/default";

  // The German layout has a key of its own for a-umlaut, the US layout none at all.
  const std::string keymap = dir.write("keymap.ini", "0 L000 = \"\xc3\xa4@y\"\n");
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string report;
  };
  const Case cases[] = {
      {{}, 0, "\xc3\xa4 (U+00E4): key 0xDE\n1 binding, 0 lines rejected\n"},
      {{"--layout", "us"},
       1,
       keymap + ":1: error: character \xc3\xa4 (U+00E4) cannot be typed with this layout\n"
                "0 bindings, 1 line rejected\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {PLECTREL_EXECUTABLE, "-f", keymap, "--check"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const auto result = run_with_settings_dir(*way, settings, argv, dir);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.report);
  }

  // The dump holds the line as it was written, which only the system's layout can type (on the
  // US layout the line is rejected and the table is empty).
  const auto dump =
      run_with_settings_dir(*way, settings, {PLECTREL_EXECUTABLE, "-f", keymap, "--dump"}, dir);
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out, "# Chord table as loaded: 1 binding\n0 L000 = \"\xc3\xa4@y\"\n");
}

}  // namespace
}  // namespace plectrel
