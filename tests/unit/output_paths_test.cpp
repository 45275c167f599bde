// No file the driver writes may be one it reads: each output option, and the trainer's progress
// file, aimed at a keymap (named, or the default keymap standing in for a keymap that cannot be
// opened), at the port, or at either through a symbolic or a hard link, is refused with status 2
// and the file is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/command_line.hpp"
#include "app/run.hpp"
#include "layout/us_layout_services.hpp"
#include "support/temp_dir.hpp"
#include "trainer/train_run.hpp"

namespace plectrel {
namespace {

namespace fs = std::filesystem;

std::size_t hash_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::hash<std::string>{}(
      std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

class OutputPaths : public ::testing::Test {
 protected:
  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    RunEnvironment env{default_keymap_,
                       {port_},
                       out_,
                       err_,
                       // Asked for its layout only, to load the keymaps for a chart.
                       [](const SystemInputOptions&) -> Result<std::unique_ptr<InputServices>> {
                         return std::unique_ptr<InputServices>(std::make_unique<UsLayoutOnly>());
                       },
                       [](ProcessEvents&) {
                         ADD_FAILURE() << "a port was made";
                         return std::unique_ptr<SerialPort>();
                       },
                       nullptr};
    env.state_directory = state_;
    return run_plectrel(args, env);
  }

  testing::TempDir dir_;
  const std::string keymap_ = dir_.write("k.ini", "0 0L00 = \"a\"\n");
  const std::string default_keymap_ = dir_.write("defaults.ini", "0 0L00 = \"d\"\n");
  const std::string port_ = dir_.write("ttyS0", "bytes of the port");
  const std::string state_ = dir_.file("state");
  std::ostringstream out_, err_;
};

TEST_F(OutputPaths, NoOutputMayBeAFileThatIsRead) {
  const std::string missing = dir_.file("missing.ini");
  fs::create_symlink(keymap_, dir_.file("symlink.ini"));
  fs::create_hard_link(keymap_, dir_.file("hardlink.ini"));
  fs::create_symlink(port_, dir_.file("port-link"));
  const struct {
    const char* name;
    std::string target;  // the file that must stay as it is
    std::string aim;     // the name the output is given
    std::vector<std::string> keymaps;
  } kTargets[] = {
      {"the keymap", keymap_, keymap_, {"-f", keymap_}},
      {"another spelling", keymap_, dir_.file(".") + "/k.ini", {"-f", keymap_}},
      {"a symbolic link", keymap_, dir_.file("symlink.ini"), {"-f", keymap_}},
      {"a hard link", keymap_, dir_.file("hardlink.ini"), {"-f", keymap_}},
      // -f names a file that cannot be opened: the default keymap is read instead.
      {"the default keymap", default_keymap_, default_keymap_, {"-f", missing}},
      {"the default keymap, nothing named", default_keymap_, default_keymap_, {}},
      {"the port", port_, port_, {"-f", keymap_}},
      {"the port by a link", port_, dir_.file("port-link"), {"-f", keymap_}},
  };
  const struct {
    const char* option;
    std::function<std::vector<std::string>(const std::string& aim)> args;
  } kOutputs[] = {
      {"--record",
       [](const std::string& aim) {
         return std::vector<std::string>{"--record", aim};
       }},
      {"--chart",
       [](const std::string& aim) {
         return std::vector<std::string>{"--chart", aim};
       }},
      {"--chart-compact",
       [](const std::string& aim) { return std::vector<std::string>{"--chart-compact=" + aim}; }},
      {"--tape",
       [](const std::string& aim) {
         return std::vector<std::string>{"--tape", aim};
       }},
      // The trainer's progress file, and the file it is written to first, led to the target.
      {"--train (progress)",
       [this](const std::string& aim) {
         fs::remove_all(state_);
         fs::create_directories(state_);
         return std::vector<std::string>{"--train", "PROGRESS", aim};
       }},
      {"--train (new progress)",
       [this](const std::string& aim) {
         fs::remove_all(state_);
         fs::create_directories(state_);
         return std::vector<std::string>{"--train", "PROGRESS.new", aim};
       }},
  };
  for (const auto& target : kTargets) {
    for (const auto& output : kOutputs) {
      SCOPED_TRACE(std::string(output.option) + " at " + target.name);
      std::vector<std::string> args = target.keymaps;
      std::vector<std::string> more = output.args(target.aim);
      if (more.front() == "--train") {
        std::vector<std::string> keymaps;
        for (std::size_t i = 1; i < target.keymaps.size(); i += 2) {
          keymaps.push_back(target.keymaps[i]);
        }
        const std::string progress = progress_path(state_, keymaps, default_keymap_);
        const std::string link = more[1] == "PROGRESS" ? progress : progress + ".new";
        fs::create_symlink(fs::absolute(more[2]), link);
        more.resize(1);
      }
      args.insert(args.end(), more.begin(), more.end());
      const std::size_t before = hash_of(target.target);
      EXPECT_EQ(run(args), kCommandLineProblemStatus) << err_.str();
      EXPECT_NE(err_.str().find(": it would be overwritten; name another file\n"),
                std::string::npos)
          << err_.str();
      EXPECT_EQ(hash_of(target.target), before);
      EXPECT_EQ(out_.str(), "");
    }
  }
}

// An output that is no input is written as usual.
TEST_F(OutputPaths, AnOutputOfItsOwnIsWritten) {
  const std::string chart = dir_.file("chart.svg");
  EXPECT_EQ(run({"-f", keymap_, "--chart", chart}), 0) << err_.str();
  EXPECT_TRUE(fs::exists(chart));
}

}  // namespace
}  // namespace plectrel
