// Reading the keymaps again while the driver runs, through the program's real entry path with a
// replay and a scripted source of reload requests: the new chord table takes effect at the next
// packet, with start-up's messages; when no file can be opened the old one stays; the
// recognizer's state and the NUM latch carry over.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "app/run.hpp"
#include "serial/device_stream.hpp"
#include "support/banner.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

// Asks for a reload before the packets numbered in `script` (from 1), after running the step
// given for it (such as rewriting the keymap file).
class ScriptedReloads final : public ReloadRequests {
 public:
  explicit ScriptedReloads(std::map<int, std::function<void()>>& script) : script_(script) {}
  bool take_request() override {
    auto step = script_.find(++packet_);
    if (step == script_.end()) return false;
    step->second();
    return true;
  }

 private:
  std::map<int, std::function<void()>>& script_;
  int packet_ = 0;
};

class Reload : public ::testing::Test {
 protected:
  // Replays `stream` with the trace output and the keymap file, reloading as scripted; returns
  // the messages after the start-up line (standard error) and the trace (standard output) as
  // one text in the order they were written.
  std::string replay(const std::string& stream) {
    std::istringstream in(stream);
    RunEnvironment env{
        dir_.file("missing-default.ini"),
        {},
        both_,
        both_,
        in,
        [](const SystemInputOptions&) -> Result<std::unique_ptr<InputServices>> {
          return Error{"not used with the trace output"};
        },
        [] { return std::unique_ptr<SerialPort>(); },
        [this]() -> Result<std::unique_ptr<ReloadRequests>> {
          return std::unique_ptr<ReloadRequests>(std::make_unique<ScriptedReloads>(script_));
        }};
    EXPECT_EQ(run_plectrel({"--output", "trace", "-f", keymap_, "--replay", "-"}, env), 0)
        << both_.str();
    return testing::after_startup_line(both_.str());
  }

  void write_keymap(const std::string& text) { dir_.write("keymap.ini", text); }

  testing::TempDir dir_;
  std::string keymap_ = dir_.file("keymap.ini");
  std::map<int, std::function<void()>> script_;
  std::ostringstream both_;
};

constexpr const char* kTypedA = "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n";
constexpr const char* kTypedB = "chord 0x0004\nkey down 0x42 0x30\nkey up 0x42 0x30\n";

TEST_F(Reload, TakesEffectAtTheNextPacket) {
  write_keymap("0 0L00 = \"a\"\n");
  script_[4] = [this] { write_keymap("0 0L00 = \"b\"\n"); };
  // The chord is pressed with the old table and released, at packet 4, with the new one: the
  // pending chord survives the swap, and the release types the new binding.
  EXPECT_EQ(
      replay(testing::device_packets({0, 4, 4, 0, 4, 0})),
      std::string("Plectrel Keymap: reloaded, 1 bindings, 0 lines rejected\n") + kTypedB + kTypedB);
}

TEST_F(Reload, PrintsTheKeymapMessagesAsAtStartUp) {
  write_keymap("0 0L00 = \"a\"\n");
  script_[5] = [this] { write_keymap("0 0L00 = \"b\"\n0 L000 = entr\n"); };
  const std::string after = replay(testing::device_packets({0, 4, 4, 0, 4, 0}));
  EXPECT_EQ(after, std::string(kTypedA) +
                       "Error in config file, line 2: ENTR is an Invalid Keyword\n"
                       "Plectrel Keymap: reloaded, 1 bindings, 1 lines rejected\n" +
                       kTypedB);
}

TEST_F(Reload, KeepsTheTableInUseWhenNoFileCanBeOpened) {
  write_keymap("0 0L00 = \"a\"\n");
  script_[5] = [this] { std::filesystem::remove(keymap_); };
  const std::string after = replay(testing::device_packets({0, 4, 4, 0, 4, 0}));
  EXPECT_EQ(after, std::string(kTypedA) + "Plectrel Keymap: Error reading default file " +
                       dir_.file("missing-default.ini") +
                       " !!\n"
                       "Check that file exists and try again\n"
                       "Plectrel Keymap: no keymap file could be read; the keymap in use stays\n" +
                       kTypedA);
}

TEST_F(Reload, KeepsTheNumLatch) {
  write_keymap("NUM 0000 = NUM_LOCK\n0 0L00 = \"a\"\nNUM 0L00 = \"1\"\n");
  script_[4] = [this] { write_keymap("NUM 0000 = NUM_LOCK\n0 0L00 = \"a\"\nNUM 0L00 = \"2\"\n"); };
  // Tap NUM alone (the latch goes on), reload, tap finger 2 on L: its NUM variant, from the new
  // table.
  const std::string after = replay(testing::device_packets({0, 0x200, 0, 4, 0}));
  EXPECT_NE(after.find("Plectrel Keymap: reloaded, 3 bindings, 0 lines rejected\n"
                       "chord 0x0004\nkey down 0x32 0x03\nkey up 0x32 0x03\n"),
            std::string::npos)
      << after;
}

TEST_F(Reload, ReloadsAgainAndAgain) {
  write_keymap("0 0L00 = \"a\"\n");
  script_[3] = [this] { write_keymap("0 0L00 = \"b\"\n"); };
  script_[5] = [this] { write_keymap("0 0L00 = \"a\"\n"); };
  script_[7] = [this] { write_keymap("0 0L00 = \"b\"\n"); };
  const std::string after = replay(testing::device_packets({0, 4, 0, 4, 0, 4, 0, 4, 0}));
  const std::string reloaded = "Plectrel Keymap: reloaded, 1 bindings, 0 lines rejected\n";
  EXPECT_EQ(after, reloaded + kTypedB + reloaded + kTypedA + reloaded + kTypedB + kTypedB);
}

}  // namespace
}  // namespace plectrel
