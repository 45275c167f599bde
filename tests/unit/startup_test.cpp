// Start-up through the program's real entry path (run_plectrel, which main calls with the
// platform's services): the "-f" options, the default keymap, NumLock, --check and the exit
// statuses.
#include <gtest/gtest.h>

#include <sstream>

#include "app/run.hpp"
#include "recognizer/packet.hpp"
#include "support/banner.hpp"
#include "support/recording_input.hpp"
#include "support/temp_dir.hpp"

namespace plectrel {
namespace {

using testing::kBanner;
using testing::kStartupLine;

// Forwards to a recording fake the test keeps, so that the program can own its output.
class ForwardingInput final : public InputServices {
 public:
  explicit ForwardingInput(testing::RecordingInput& target) : target_(target) {}
  void send_key(std::uint8_t vk, std::uint8_t scan, KeyDirection direction) override {
    target_.send_key(vk, scan, direction);
  }
  void send_altgr(std::uint8_t scan, KeyDirection direction) override {
    target_.send_altgr(scan, direction);
  }
  void send_unicode(char32_t character, KeyDirection direction) override {
    target_.send_unicode(character, direction);
  }
  void send_pointer_motion(std::int32_t dx, std::int32_t dy) override {
    target_.send_pointer_motion(dx, dy);
  }
  void send_mouse_button(MouseButton button, KeyDirection direction) override {
    target_.send_mouse_button(button, direction);
  }
  std::uint32_t MapVirtualKeyA(std::uint32_t code, std::uint32_t type) override {
    return target_.MapVirtualKeyA(code, type);
  }
  std::int16_t VkKeyScanA(char c) override { return target_.VkKeyScanA(c); }
  CharacterTyping type_text_unit(const TextUnit& unit) override {
    return windows_text_unit_typing(unit, *this);
  }
  std::int16_t GetKeyState(std::int32_t vk) override { return target_.GetKeyState(vk); }

 private:
  testing::RecordingInput& target_;
};

class Startup : public ::testing::Test {
 protected:
  // The default keymap binds finger 2 on L (0x04) to "d"; other keymaps bind it to other
  // letters, so the letter typed tells which keymap won.
  void SetUp() override { default_path_ = dir_.write("defaults.ini", "0 0L00 = \"d\"\n"); }

  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    RunEnvironment env{
        default_path_,
        {},
        out_,
        err_,
        [this](const SystemInputOptions&) -> Result<std::unique_ptr<InputServices>> {
          ++outputs_opened_;
          return std::unique_ptr<InputServices>(std::make_unique<ForwardingInput>(system_));
        },
        [this](ProcessEvents&) {
          ++ports_made_;
          return std::unique_ptr<SerialPort>();
        },
        open_replay_source,
        nullptr,
        nullptr,
        false,
        console_};
    env.unpredictable_seed = [this] {
      ++seeds_asked_;
      return std::uint32_t{7};
    };
    return run_plectrel(args, env);
  }

  // The --check report, alone on standard output; standard error has the start-up line only.
  std::string check_report() const {
    EXPECT_EQ(err_.str(), kStartupLine);
    return out_.str();
  }

  // The packets of one tap of chord 0x04.
  static std::string tap_stream() {
    std::string stream;
    for (ChordCode code : {0, 4, 4, 0}) {
      const Packet p = encode_packet(code, MouseMode::Off, 0, 0);
      stream.append(p.begin(), p.end());
    }
    return stream;
  }

  // Replays one tap of chord 0x04 through the trace output and returns the letter's key-down.
  std::string key_typed_by_tap(std::vector<std::string> args) {
    const std::string stream = tap_stream();
    // In front, so that a trailing "-f" in the case stays trailing.
    args.insert(args.begin(), {"--replay", dir_.write("tap.bin", stream), "--output", "trace"});
    EXPECT_EQ(run(args), 0) << err_.str();
    std::istringstream lines(out_.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("key down", 0) == 0) return line;
    }
    return "nothing typed";
  }

  testing::TempDir dir_;
  std::string default_path_;
  std::ostringstream out_, err_;
  testing::RecordingInput system_;
  ConsoleStyle console_ = ConsoleStyle::VersionLine;
  int outputs_opened_ = 0;
  int ports_made_ = 0;
  int seeds_asked_ = 0;
};

constexpr const char* kTypesD = "key down 0x44 0x20";
constexpr const char* kTypesA = "key down 0x41 0x1e";
constexpr const char* kTypesB = "key down 0x42 0x30";

TEST_F(Startup, NoArgumentsLoadsTheDefaultKeymap) {
  EXPECT_EQ(key_typed_by_tap({}), kTypesD);
}

TEST_F(Startup, KeymapOptionChoosesWhatIsLoaded) {
  const std::string a = dir_.write("a.ini", "0 0L00 = \"a\"\n");
  const std::string b = dir_.write("b.ini", "0 0L00 = \"b\"\n");
  const std::string missing = dir_.file("missing.ini");
  struct Case {
    std::vector<std::string> args;
    const char* typed;
  };
  const Case cases[] = {
      {{"-f", a}, kTypesA},
      {{"-f", a, "-f", b}, kTypesB},  // both load, the later line wins
      {{"-f", b, "-f", a}, kTypesA},
      {{"-f", missing}, kTypesD},           // nothing opened: the default instead
      {{"-f", missing, "-f", b}, kTypesB},  // one opened: the default is not read
      {{"-f"}, kTypesD},                    // a trailing -f does nothing
      {{"-F", a}, kTypesD},                 // not "-f": skipped, and so is what follows
      {{"-fx", a}, kTypesD},
      {{"-fx", "-f", a}, kTypesA},  // the argument after a skipped one is examined normally
      {{"-f", a, "-f"}, kTypesA},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& arg : c.args) joined += arg + " ";
    EXPECT_EQ(key_typed_by_tap(c.args), c.typed) << joined;
  }
}

// Each file that cannot be opened is named, whatever else is loaded; the default keymap stands
// in exactly as before when none could be, and --check, --dump and --chart fail.
TEST_F(Startup, MissingKeymapFileIsNamedAndTheFallbackStaysAsItWas) {
  const std::string missing = dir_.file("missing.ini");
  const std::string also_missing = dir_.file("also-missing.ini");
  const std::string b = dir_.write("b.ini", "0 0L00 = \"b\"\n");
  const std::string cannot_open =
      "Plectrel Keymap: cannot open " + missing + ": No such file or directory\n";
  EXPECT_EQ(run({"-f", missing, "--check"}), 1);
  EXPECT_EQ(out_.str(), "1 binding, 0 lines rejected\n");  // the default keymap's one binding
  EXPECT_EQ(err_.str(), std::string(kStartupLine) + cannot_open);

  EXPECT_EQ(key_typed_by_tap({"-f", missing, "-f", also_missing}), kTypesD);
  EXPECT_EQ(err_.str(), std::string(kStartupLine) + cannot_open + "Plectrel Keymap: cannot open " +
                            also_missing + ": No such file or directory\n");
  EXPECT_EQ(key_typed_by_tap({"-f", missing, "-f", b}), kTypesB);
  EXPECT_EQ(err_.str(), std::string(kStartupLine) + cannot_open);

  EXPECT_EQ(run({"-f", missing, "-f", b, "--dump"}), 1);
  EXPECT_EQ(run({"-f", b, "-f", missing, "--chart", dir_.file("chart.svg")}), 1);
  EXPECT_EQ(run({"-f", b, "--check"}), 0);
}

TEST_F(Startup, EmptyKeymapFileCountsAsLoaded) {
  EXPECT_EQ(run({"-f", dir_.write("empty.ini", ""), "--check"}), 0);
  EXPECT_EQ(check_report(), "0 bindings, 0 lines rejected\n");
}

TEST_F(Startup, DefaultKeymapMissingStopsWithItsMessagesAndStatus1) {
  default_path_ = dir_.file("nowhere.ini");
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), std::string(kStartupLine) + "Plectrel Keymap: Error reading default file " +
                            default_path_ + " !!\nCheck that file exists and try again\n");
  for (const auto& call : system_.calls) EXPECT_EQ(call.rfind("GetKeyState", 0), std::string::npos);
  EXPECT_TRUE(system_.events.empty());
}

TEST_F(Startup, CheckReportsRejectedLinesAndFails) {
  const std::string keymap = dir_.write("k.ini", "0 L000 = \"a\"\n0 LX00 = ENTER\n0 R000 = 65\n");
  EXPECT_EQ(run({"-f", keymap, "--check"}), 1);
  EXPECT_EQ(check_report(), keymap +
                                ":2: error: finger field \"LX00\": \"X\" is not 0, L, M or R\n"
                                "2 bindings, 1 line rejected\n");
}

// The Windows console: the banner first and the messages with it on standard output, also
// while the driver runs; with --dump both stand aside on standard error.
TEST_F(Startup, BannerStyleShowsTheBannerAndTheMessagesOnStandardOutput) {
  console_ = ConsoleStyle::Banner;
  const std::string keymap = dir_.write("k.ini", "0 0L00 = \"a\"\n0 LX00 = ENTER\n");
  const std::string kFault = "Error in config file,line 2: Finger field LX00 is invalid\n";
  EXPECT_EQ(run({"-f", keymap, "--check"}), 1);
  EXPECT_EQ(out_.str(), std::string(kBanner) + keymap +
                            ":2: error: finger field \"LX00\": \"X\" is not 0, L, M or R\n"
                            "1 binding, 1 line rejected\n");
  EXPECT_EQ(err_.str(), "");
  // After the old texts, which name no file, the file and how to see why, on standard error.
  const std::string kSummary =
      "plectrel: " + keymap + ": 1 line rejected (plectrel --check -f " + keymap + " shows why)\n";
  EXPECT_EQ(run({"-f", keymap, "--dump"}), 1);
  EXPECT_EQ(err_.str(), std::string(kBanner) + kFault + kSummary + "1 binding, 1 line rejected\n");
  EXPECT_EQ(out_.str().rfind("# Chord table as loaded", 0), 0u) << out_.str();
  const std::string stream = tap_stream();
  EXPECT_EQ(run({"-f", keymap, "--output", "trace", "--replay", dir_.write("tap.bin", stream)}), 0);
  EXPECT_EQ(out_.str().rfind(std::string(kBanner) + kFault + "chord 0x0004\nkey down 0x41", 0), 0u)
      << out_.str();
  EXPECT_EQ(err_.str(), kSummary);
}

// Linux: standard output carries the events of the trace and nothing else; the start-up line
// and the keymap's messages go to standard error.
TEST_F(Startup, VersionLineStyleKeepsStandardOutputForTheEvents) {
  const std::string keymap = dir_.write("k.ini", "0 0L00 = \"a\"\n0 LX00 = ENTER\n");
  const std::string stream = tap_stream();
  EXPECT_EQ(run({"-f", keymap, "--output", "trace", "--replay", dir_.write("tap.bin", stream)}), 0);
  EXPECT_EQ(out_.str(), "chord 0x0004\nkey down 0x41 0x1e\nkey up 0x41 0x1e\n");
  EXPECT_EQ(err_.str(), std::string(kStartupLine) +
                            "Error in config file,line 2: Finger field LX00 is invalid\n"
                            "plectrel: " +
                            keymap + ": 1 line rejected (plectrel --check -f " + keymap +
                            " shows why)\n");
}

// One line per file with rejected lines; when no line of any keymap could be used, the user
// types nothing, and hears so. An empty keymap (mouse mode only) is meant, and is not told.
TEST_F(Startup, NamesEachFileWithRejectedLinesAndAKeymapThatBindsNothing) {
  const std::string good = dir_.write("good.ini", "0 0L00 = \"a\"\n");
  const std::string bad = dir_.write("bad.ini", "0 LX00 = ENTER\n0 L000 = NOPE\n");
  const std::string empty = dir_.write("empty.ini", "");
  const std::string stream = dir_.write("tap.bin", tap_stream());
  const auto rejected = [](const std::string& path, const char* count) {
    return "plectrel: " + path + ": " + count + " rejected (plectrel --check -f " + path +
           " shows why)\n";
  };
  const auto after_faults = [this] {
    const std::string err = err_.str();
    return err.substr(err.find("plectrel: ", 1) == std::string::npos ? err.size()
                                                                     : err.find("plectrel: ", 1));
  };
  EXPECT_EQ(run({"-f", good, "-f", bad, "--output", "trace", "--replay", stream}), 0);
  EXPECT_EQ(after_faults(), rejected(bad, "2 lines"));
  EXPECT_EQ(run({"-f", bad, "-f", empty, "--output", "trace", "--replay", stream}), 0);
  EXPECT_EQ(after_faults(), rejected(bad, "2 lines") + "plectrel: no bindings loaded from " + bad +
                                ", " + empty + "\n");
  EXPECT_EQ(run({"-f", empty, "--output", "trace", "--replay", stream}), 0);
  EXPECT_EQ(err_.str(), kStartupLine);
}

TEST_F(Startup, CheckWithoutAnyKeymapFails) {
  default_path_ = dir_.file("nowhere.ini");
  EXPECT_EQ(run({"--check"}), 1);
  EXPECT_NE(check_report().find("0 bindings, 0 lines rejected\n"), std::string::npos);
}

TEST_F(Startup, CheckLeavesNumLockAndDevicesAlone) {
  system_.numlock_state = 1;
  EXPECT_EQ(run({"--check"}), 0);
  EXPECT_TRUE(system_.events.empty());
}

TEST_F(Startup, NumLockIsSwitchedOffOnlyWhenOnAndUp) {
  struct Case {
    std::int16_t state;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {1, {"key down 0x90 0x45", "key up 0x90 0x45"}},
      {0, {}},
      {static_cast<std::int16_t>(0xFF81), {}},  // on, but the key is held down
      {static_cast<std::int16_t>(0xFF80), {}},  // off and held down
  };
  for (const Case& c : cases) {
    system_ = testing::RecordingInput{};
    system_.numlock_state = c.state;
    EXPECT_EQ(run({"--replay", dir_.write("none.bin", "")}), 0);
    EXPECT_EQ(system_.events, c.sent) << c.state;
  }
}

TEST_F(Startup, LayoutIsAskedForModifiersThenTheKeyNamesBeforeAnyKeymapLine) {
  system_.numlock_state = 0;
  EXPECT_EQ(run({"--check"}), 0);
  // The 66 names older keymaps know, then the 31 added after them.
  constexpr std::size_t kKeyNames = 66 + 31;
  ASSERT_GE(system_.calls.size(), 3u + kKeyNames);
  EXPECT_EQ(system_.calls[0], "MapVirtualKeyA 0x10 0");
  EXPECT_EQ(system_.calls[1], "MapVirtualKeyA 0x11 0");
  EXPECT_EQ(system_.calls[2], "MapVirtualKeyA 0x12 0");
  EXPECT_EQ(system_.calls[3], "MapVirtualKeyA 0x08 0");        // BACKSPACE, the first key name
  EXPECT_EQ(system_.calls[3 + 65], "MapVirtualKeyA 0xa3 0");   // R_CONTROL, the 66th
  EXPECT_EQ(system_.calls[3 + kKeyNames], "VkKeyScanA 0x64");  // then the default keymap's "d"
}

TEST_F(Startup, NoDeviceFoundExitsWithStatus1) {
  EXPECT_EQ(run({}), 1);
  EXPECT_NE(err_.str().find("Plectrel not detected"), std::string::npos);
}

TEST_F(Startup, HelpAndVersionPrintAndSucceed) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(out_.str().find("Usage: plectrel"), std::string::npos);
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_.str().rfind("plectrel ", 0), 0u);
}

TEST_F(Startup, CommandLineProblemsStopBeforeAnythingIsOpened) {
  const std::string stream = dir_.write("none.bin", "");
  const std::vector<std::string> kCases[] = {
      {"--output", "paper"},
      {"--replay"},
      {"--ouptut", "trace", "--replay", stream},
      {"--output=trace", "--replay", stream, "--port", "p"},
      {"--check", "--replay", stream},
      {"--check=1"},
  };
  for (const auto& args : kCases) {
    EXPECT_EQ(run(args), 2) << ::testing::PrintToString(args);
    EXPECT_NE(err_.str(), "") << ::testing::PrintToString(args);
    EXPECT_EQ(out_.str(), "") << ::testing::PrintToString(args);
  }
  EXPECT_TRUE(system_.calls.empty());
  EXPECT_EQ(outputs_opened_, 0);
  EXPECT_EQ(ports_made_, 0);
}

TEST_F(Startup, ReplayFileThatCannotBeOpenedFails) {
  EXPECT_EQ(run({"--replay", dir_.file("missing.bin")}), 1);
  EXPECT_NE(err_.str().find("cannot open replay file"), std::string::npos);
}

// The seed's source may block early in boot, where the service starts: only the trainer asks
// for it, and only when no --seed is given.
TEST_F(Startup, OnlyTheTrainerWithoutSeedAsksForAnUnpredictableSeed) {
  const std::string keymap = dir_.write("learn.ini", "0 0L00 = \"a\"\n0 0M00 = \"b\"\n");
  const std::string stream = dir_.write("tap.bin", tap_stream());
  const struct {
    std::vector<std::string> args;
    int asked;
  } cases[] = {
      {{"-f", keymap, "--replay", stream}, 0},
      {{"-f", keymap, "--output", "trace", "--replay", stream}, 0},
      {{"-f", keymap, "--check"}, 0},
      {{"-f", keymap, "--train", "--seed", "3", "--replay", stream}, 0},
      {{"-f", keymap, "--train", "--replay", stream}, 1},
  };
  for (const auto& c : cases) {
    seeds_asked_ = 0;
    run(c.args);
    EXPECT_EQ(seeds_asked_, c.asked) << c.args[2];
  }
}

}  // namespace
}  // namespace plectrel
