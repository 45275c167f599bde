// Reading the keymaps again while the driver runs, through the program's real entry path with a
// replay and a scripted source of reload requests: the new chord table takes effect at the next
// packet, with start-up's messages; a reload is all or nothing, so any file that cannot be opened
// or any rejected line keeps the table in use whole; the recognizer's state and the NUM latch
// carry over.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "app/run.hpp"
#include "support/banner.hpp"
#include "support/device_stream.hpp"
#include "support/quiet_events.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

class Reload : public ::testing::Test {
 protected:
  // Replays `stream` with the trace output and the keymap files (by default the one keymap file),
  // reloading as scripted; returns the messages after the start-up line (standard error) and the
  // trace (standard output) as one text in the order they were written.
  std::string replay(const std::string& stream) { return replay(stream, {"-f", keymap_}); }

  // The same with these keymap arguments (none: the default keymap).
  std::string replay(const std::string& stream, const std::vector<std::string>& keymap_args) {
    const std::string replayed = dir_.write("stream.bin", stream);
    RunEnvironment env{
        default_keymap_,
        {},
        both_,
        both_,
        [](const SystemInputOptions&) -> Result<std::unique_ptr<InputServices>> {
          return Error{"not used with the trace output"};
        },
        [](ProcessEvents&) { return std::unique_ptr<SerialPort>(); },
        open_replay_source,
        [this]() -> Result<std::unique_ptr<ProcessEvents>> {
          return std::unique_ptr<ProcessEvents>(std::make_unique<testing::QuietEvents>(script_));
        }};
    std::vector<std::string> args = {"--output", "trace", "--replay", replayed};
    args.insert(args.end(), keymap_args.begin(), keymap_args.end());
    EXPECT_EQ(run_plectrel(args, env), 0) << both_.str();
    return testing::after_startup_line(both_.str());
  }

  void write_keymap(const std::string& text) { dir_.write("keymap.ini", text); }

  testing::TempDir dir_;
  std::string keymap_ = dir_.file("keymap.ini");
  std::string default_keymap_ = dir_.file("default.ini");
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
      std::string("Plectrel Keymap: reloaded, 1 binding, 0 lines rejected\n") + kTypedB + kTypedB);
}

TEST_F(Reload, PrintsTheKeymapMessagesAsAtStartUp) {
  write_keymap("0 0L00 = \"a\"\n");
  script_[5] = [this] { write_keymap("0 0L00 = \"b\"\n0 L000 = \"c\"\n"); };
  const std::string after = replay(testing::device_packets({0, 4, 4, 0, 4, 0}));
  EXPECT_EQ(after, std::string(kTypedA) +
                       "Plectrel Keymap: reloaded, 2 bindings, 0 lines rejected\n" + kTypedB);
}

// Each case spoils the keymap files between two taps of finger 2 on L, typed "a" before: the
// second tap types "a" again, after the line naming every fault.
struct SpoiledReload {
  const char* name;
  std::function<void(testing::TempDir&)> spoil;
  std::string expected_messages;  // printed at the reload, with "DIR/" for the temporary folder
};

void PrintTo(const SpoiledReload& spoiled, std::ostream* out) {
  *out << spoiled.name;
}

class ReloadKeepsTheTable : public Reload, public ::testing::WithParamInterface<SpoiledReload> {};

TEST_P(ReloadKeepsTheTable, WhenAnyFileOrLineIsFaulty) {
  dir_.write("keymap.ini", "0 0L00 = \"a\"\n");
  dir_.write("second.ini", "0 L000 = \"x\"\n");
  script_[5] = [this] { GetParam().spoil(dir_); };
  const std::string after = replay(testing::device_packets({0, 4, 4, 0, 4, 0}),
                                   {"-f", keymap_, "-f", dir_.file("second.ini")});
  EXPECT_EQ(after, kTypedA + dir_.in_folder(GetParam().expected_messages) + kTypedA);
}

const SpoiledReload kSpoiledReloads[] = {
    {"OneLineRejected",
     [](testing::TempDir& dir) { dir.write("keymap.ini", "0 0L00 = \"b\"\n0 L000 = entr\n"); },
     "DIR/keymap.ini:2: error: \"ENTR\" is not a key name; did you mean \"ENTER\"?\n"
     "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line rejected in "
     "DIR/keymap.ini\n"},
    {"EveryLineRejected",
     [](testing::TempDir& dir) {
       dir.write("keymap.ini", "0 0L0 = \"b\"\n");
       dir.write("second.ini", "0 L000 \"y\"\n0 L000 = nope\n");
     },
     "DIR/keymap.ini:1: error: finger field \"0L0\" has 3 characters; it has one for each of "
     "the four fingers: 0, L, M or R\n"
     "DIR/second.ini:1: error: expected \"=\" after the finger field, found \"\"y\"\"\n"
     "DIR/second.ini:2: error: \"NOPE\" is not a key name; did you mean \"HOME\"?\n"
     "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line rejected in "
     "DIR/keymap.ini; 2 lines rejected in DIR/second.ini\n"},
    {"OneFileRenamedAway",
     [](testing::TempDir& dir) {
       dir.write("keymap.ini", "0 0L00 = \"b\"\n");
       std::filesystem::rename(dir.file("second.ini"), dir.file("second.old"));
     },
     "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open DIR/second.ini "
     "(No such file or directory)\n"},
    {"EveryFileGone",
     [](testing::TempDir& dir) {
       std::filesystem::remove(dir.file("keymap.ini"));
       std::filesystem::remove(dir.file("second.ini"));
     },
     "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open DIR/keymap.ini "
     "(No such file or directory); cannot open DIR/second.ini (No such file or directory)\n"},
    {"FileBecameAFolder",
     [](testing::TempDir& dir) {
       std::filesystem::remove(dir.file("keymap.ini"));
       std::filesystem::create_directory(dir.file("keymap.ini"));
     },
     "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open DIR/keymap.ini "
     "(Is a directory)\n"},
    // An editor that empties the file before it writes it, or a save that failed on a full
    // disk: a keymap that binds nothing would leave the user without a keyboard.
    {"EveryFileEmptied",
     [](testing::TempDir& dir) {
       dir.write("keymap.ini", "");
       dir.write("second.ini", "\n");
     },
     "Plectrel Keymap: not reloaded: DIR/keymap.ini, DIR/second.ini have no bindings now; the "
     "keymap in use is kept\n"},
    // A file that opens but fails part of the way (a process's memory file answers EIO).
    {"FileFailsToRead",
     [](testing::TempDir& dir) {
       std::filesystem::remove(dir.file("keymap.ini"));
       std::filesystem::create_symlink("/proc/self/mem", dir.file("keymap.ini"));
     },
     "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot read DIR/keymap.ini "
     "(Input/output error)\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReloadKeepsTheTable, ::testing::ValuesIn(kSpoiledReloads),
                         [](const auto& info) { return std::string(info.param.name); });

// The named files, not the default keymap, are what the user chose: a file renamed away must not
// make the driver type with the default keymap (where finger 2 on L might be another letter).
TEST_F(Reload, NeverFallsBackToTheDefaultKeymapWhenFilesWereNamed) {
  write_keymap("0 0L00 = \"a\"\n");
  dir_.write("default.ini", "0 0L00 = \"t\"\n");
  script_[5] = [this] { std::filesystem::remove(keymap_); };
  const std::string after = replay(testing::device_packets({0, 4, 4, 0, 4, 0}));
  EXPECT_EQ(after, std::string(kTypedA) +
                       "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open " +
                       keymap_ + " (No such file or directory)\n" + kTypedA);
}

TEST_F(Reload, ReadsTheDefaultKeymapAgainWhenNoFileWasNamed) {
  dir_.write("default.ini", "0 0L00 = \"a\"\n");
  script_[3] = [this] { dir_.write("default.ini", "0 0L00 = \"b\"\n"); };
  script_[5] = [this] { dir_.write("default.ini", "0 0L00 = entr\n"); };
  script_[7] = [this] { std::filesystem::remove(default_keymap_); };
  const std::string after = replay(testing::device_packets({0, 4, 0, 4, 0, 4, 0, 4, 0}), {});
  EXPECT_EQ(after, std::string("Plectrel Keymap: reloaded, 1 binding, 0 lines rejected\n") +
                       kTypedB + default_keymap_ +
                       ":1: error: \"ENTR\" is not a key name; did you mean \"ENTER\"?\n"
                       "Plectrel Keymap: not reloaded, the keymap in use was kept: 1 line "
                       "rejected in " +
                       default_keymap_ + "\n" + kTypedB +
                       "Plectrel Keymap: not reloaded, the keymap in use was kept: cannot open " +
                       default_keymap_ + " (No such file or directory)\n" + kTypedB + kTypedB);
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
  const std::string reloaded = "Plectrel Keymap: reloaded, 1 binding, 0 lines rejected\n";
  EXPECT_EQ(after, reloaded + kTypedB + reloaded + kTypedA + reloaded + kTypedB + kTypedB);
}

}  // namespace
}  // namespace plectrel
