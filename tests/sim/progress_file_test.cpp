// The trainer's progress file through the real plectrel --train: two sessions at once both
// count, and a file that is damaged, in the way, reached through a link or in a folder that
// cannot be written has the outcome the manual gives, before the session where it matters,
// without losing what was kept before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "support/child_process.hpp"
#include "support/device_stream.hpp"
#include "support/temp_dir.hpp"
#include "trainer/train_progress.hpp"
#include "trainer/train_run.hpp"

namespace plectrel::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `count` taps of finger 2 on L ("i"): each one attempt, right or wrong.
std::string taps(int count) {
  std::string bytes = idle_probe();
  for (int i = 0; i < count; ++i) bytes += device_packets({0, 4, 4, 0});
  return bytes;
}

int attempts_in(const TrainProgress& progress) {
  int attempts = 0;
  for (const auto& [piece, record] : progress.pieces) attempts += record.attempts;
  return attempts;
}

class ProgressFile : public ::testing::Test {
 protected:
  Launch session(const std::vector<std::string>& keymaps, const std::string& state,
                 const std::string& replay) {
    Launch launch;
    launch.argv = {PLECTREL_EXECUTABLE};
    for (const std::string& keymap : keymaps) {
      launch.argv.push_back("-f");
      launch.argv.push_back(keymap);
    }
    for (const char* arg : {"--train", "--seed", "1", "--replay"}) launch.argv.push_back(arg);
    launch.argv.push_back(replay);
    launch.environment = std::vector<std::string>{"XDG_STATE_HOME=" + state, "HOME=" + state};
    ++sessions_;
    launch.stdin_path = replay == "-" ? "" : "/dev/null";
    launch.stdout_path = dir_.file("out-" + std::to_string(sessions_));
    launch.stderr_path = dir_.file("err-" + std::to_string(sessions_));
    return launch;
  }

  struct Ended {
    int status = -1;
    std::string out;
    std::string err;
  };

  Ended run(const Launch& launch) {
    ChildProcess process(launch);
    const auto status = process.wait_for_exit(milliseconds(60'000));
    return {status.value_or(-1), contents(launch.stdout_path), contents(launch.stderr_path)};
  }

  std::string progress_file(const std::vector<std::string>& keymaps) const {
    return progress_path(state_ + "/plectrel", keymaps, "");
  }

  TempDir dir_;
  const std::string keymap_ = std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini";
  const std::string state_ = dir_.file("state");
  const std::string two_taps_ = dir_.write("two.bin", taps(2));
  int sessions_ = 0;
};

// Waits until `path` holds `text`, at most a minute.
bool file_shows(const std::string& path, const std::string& text) {
  for (int i = 0; i < 6000; ++i) {
    if (contents(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

TEST_F(ProgressFile, TwoSessionsAtOnceBothCount) {
  const Launch first_launch = session({keymap_}, state_, "-");
  const Launch second_launch = session({keymap_}, state_, "-");
  ChildProcess first(first_launch);
  ChildProcess second(second_launch);
  // Both have read the (missing) file and show their first target before either types.
  ASSERT_TRUE(file_shows(first_launch.stdout_path, "type:")) << contents(first_launch.stderr_path);
  ASSERT_TRUE(file_shows(second_launch.stdout_path, "type:"))
      << contents(second_launch.stderr_path);
  const std::string three = taps(3);
  const std::string four = taps(4);
  ASSERT_EQ(::write(first.in_pipe(), three.data(), three.size()),
            static_cast<ssize_t>(three.size()));
  ASSERT_EQ(::write(second.in_pipe(), four.data(), four.size()), static_cast<ssize_t>(four.size()));
  first.close_in_pipe();
  EXPECT_EQ(first.wait_for_exit(milliseconds(60'000)), 0);
  second.close_in_pipe();
  EXPECT_EQ(second.wait_for_exit(milliseconds(60'000)), 0);

  const auto kept = load_progress(progress_file({keymap_}));
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(attempts_in(kept.value()), 7) << contents(progress_file({keymap_}));
  EXPECT_NE(contents(first_launch.stdout_path).find("Session: 3 chords"), std::string::npos);
  EXPECT_NE(contents(second_launch.stdout_path).find("Session: 4 chords"), std::string::npos);
}

// What the file held before a session, and how the session ends.
struct DamageCase {
  const char* name;
  std::string held;     // the file's bytes before the session
  bool session_runs;    // the trainer shows targets and keeps the session
  const char* message;  // on standard error
};

TEST_F(ProgressFile, ADamagedFileIsMovedAsideAndTheTrainerStartsAfresh) {
  const std::string whole =
      "# plectrel trainer progress\nplectrel-train 1\nunlocked 4\ne 3 1 300 0\nt 2 0 90 2\n";
  const DamageCase kCases[] = {
      {"empty", "", true, "(not a trainer progress file)"},
      {"truncated", whole.substr(0, whole.size() - 6), true,
       "(line 5: expected: WHAT ATTEMPTS ERRORS PACKETS STREAK)"},
      {"garbage",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\xff\xfe",
                   11),
       true, "(line 1: not a trainer progress file)"},
  };
  for (const DamageCase& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state_);
    const std::string file = progress_file({keymap_});
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << c.held;
    const Ended ended = run(session({keymap_}, state_, two_taps_));
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("plectrel: warning: " + file + " is no trainer progress file " +
                             c.message + "; it was moved to " + file + ".bad-"),
              std::string::npos)
        << ended.err;
    EXPECT_NE(ended.out.find("Progress kept in " + file), std::string::npos) << ended.out;
    // The damaged bytes are kept aside, byte for byte; the new file holds the session.
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".progress.bad-") == std::string::npos) continue;
      ++aside;
      EXPECT_EQ(name.size(), fs::path(file).filename().string().size() + 20) << name;
      EXPECT_EQ(contents(entry.path().string()), c.held);
    }
    EXPECT_EQ(aside, 1);
    const auto kept = load_progress(file);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(attempts_in(kept.value()), 2);
  }
}

TEST_F(ProgressFile, ADirectoryOrAFifoInItsPlaceIsSaidBeforeTheSession) {
  const std::string file = progress_file({keymap_});
  // A FIFO would be waited for as the session starts, past every stop request.
  const struct {
    const char* name;
    std::function<void()> make;
    std::string told;
    std::function<bool()> left_as_it_was;
  } cases[] = {
      {"directory", [&] { fs::create_directories(file + "/inside"); }, " is a directory",
       [&] { return fs::is_directory(file + "/inside"); }},
      {"FIFO",
       [&] {
         fs::create_directories(fs::path(file).parent_path());
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       " is not a regular file", [&] { return fs::is_fifo(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    c.make();
    const Ended ended = run(session({keymap_}, state_, two_taps_));
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.err, "plectrel " PLECTREL_VERSION "\nplectrel: the progress file " + file +
                             c.told + ": move it away, and the trainer keeps its progress there\n");
    EXPECT_EQ(ended.out.find("type:"), std::string::npos) << ended.out;
    EXPECT_TRUE(c.left_as_it_was());
  }
}

TEST_F(ProgressFile, ALinkIsFollowedAndStaysALink) {
  const std::string elsewhere = dir_.write(
      "elsewhere.progress", "# mine\nplectrel-train 1\nunlocked 4\ne 3 1 300 0\nt 2 0 90 2\n");
  const std::string file = progress_file({keymap_});
  fs::create_directories(fs::path(file).parent_path());
  fs::create_symlink(elsewhere, file);
  const Ended ended = run(session({keymap_}, state_, two_taps_));
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_NE(ended.out.find("Progress kept in " + elsewhere), std::string::npos) << ended.out;
  const auto kept = load_progress(elsewhere);
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(attempts_in(kept.value()), 7);
  EXPECT_EQ(kept.value().pieces.at("t"), (PieceRecord{2, 0, 90, 2}));
}

TEST_F(ProgressFile, AFolderThatCannotBeWrittenIsSaidBeforeTheSession) {
  // /proc takes no new folder, not even from root.
  const Ended ended = run(session({keymap_}, "/proc/plectrel-test-state", two_taps_));
  EXPECT_EQ(ended.status, 1);
  EXPECT_NE(ended.err.find("plectrel: cannot make the folder for the progress "
                           "/proc/plectrel-test-state/plectrel: "),
            std::string::npos)
      << ended.err;
  EXPECT_EQ(ended.out.find("type:"), std::string::npos) << ended.out;

  if (::geteuid() == 0) GTEST_SKIP() << "root writes in a read-only folder";
  const std::string folder = state_ + "/plectrel";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const Ended refused = run(session({keymap_}, state_, two_taps_));
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("plectrel: the progress cannot be kept: cannot make the lock file "),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find("type:"), std::string::npos) << refused.out;
}

TEST_F(ProgressFile, ThirteenKeymapsOfLongNamesKeepTheirProgress) {
  std::vector<std::string> keymaps;
  const std::string text = contents(keymap_);
  for (int i = 0; i < 13; ++i) {
    keymaps.push_back(dir_.write(std::string(60, 'k') + std::to_string(i) + ".ini", text));
  }
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const Ended ended = run(session(keymaps, state_, two_taps_));
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.out.find("Progress kept in " + progress_file(keymaps)), std::string::npos)
        << ended.out;
    const auto kept = load_progress(progress_file(keymaps));
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(attempts_in(kept.value()), 2 * round);
  }
}

// A file of the name the trainer used before is carried over to the bounded name.
TEST_F(ProgressFile, TheFileOfTheOldNameIsCarriedOver) {
  const std::string old = state_ + "/plectrel/plec_defaults.ini.progress";
  fs::create_directories(state_ + "/plectrel");
  std::ofstream(old) << "plectrel-train 1\nunlocked 4\ne 3 1 300 0\n";
  const Ended ended = run(session({keymap_}, state_, two_taps_));
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_FALSE(fs::exists(old));
  const auto kept = load_progress(progress_file({keymap_}));
  ASSERT_TRUE(kept) << kept.error().message;
  EXPECT_EQ(attempts_in(kept.value()), 5);
}

}  // namespace
}  // namespace plectrel::testing
