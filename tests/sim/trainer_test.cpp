// The trainer end to end: plectrel-sim plays right and wrong chords, replayed or live on a
// pseudo-terminal, into the real plectrel --train with its screen on a terminal of its own. The
// prompts, the hints after a mistake and after a pause, the accuracy and the speed (from the
// script's packets, 48 a second), the report and the progress file are checked; a second run
// reads the file, and its choice of targets favours the weak chords.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "keymap/keymap_loader.hpp"
#include "keymap/keymap_parser.hpp"
#include "keymap/keymaps.hpp"
#include "layout/us_layout_services.hpp"
#include "sim_session.hpp"
#include "trainer/train_course.hpp"
#include "trainer/train_run.hpp"

namespace plectrel::testing {
namespace {

// The first four letters open, e t a o, come in that order, each once. The learner presses i
// for t once, and pauses before a long enough for the hint.
constexpr const char* kFirstSession =
    "wait 48\n"
    "chord 0 M000\n"  // e: 24 idle packets of lead-in + 48 + 3 down + 1 up = 76 packets
    "wait 20\n"
    "chord 0 0L00\n"  // i, wrong: 24 packets
    "wait 10\n"
    "chord 0 L000\n"  // t: 14 packets
    "wait 200\n"
    "chord 0 R000\n"   // a: 204 packets, the hint shown after 144 of them
    "chord 0 0M00\n";  // o: 4 packets; 322 in all, 4 right: 4 * 2880 / 322 = 35.8 per minute

constexpr const char* kFirstProgress =
    "# plectrel trainer progress: what it types, attempts, wrong ones, packets (48 a\n"
    "# second), right ones in a row\n"
    "plectrel-train 1\n"
    "unlocked 4\n"
    "a 1 0 204 1\n"
    "e 1 0 76 1\n"
    "o 1 0 4 1\n"
    "t 2 1 38 1\n";

class Trainer : public ::testing::Test {
 protected:
  std::string play(const std::string& script) {
    const std::string stream = dir_.file("stream-" + std::to_string(++plays_) + ".bin");
    const Finished sim =
        run_to_end(PLECTREL_SIM_EXECUTABLE,
                   {"-f", keymap_, "--out", stream, "--fast", dir_.write("s.sim", script)});
    EXPECT_EQ(sim.status, 0) << sim.err;
    return stream;
  }

  std::vector<std::string> environment() const { return {"XDG_STATE_HOME=" + state_}; }

  std::string progress_file() const { return progress_path(state_ + "/plectrel", {keymap_}, ""); }

  TempDir dir_;
  const std::string keymap_ = std::string(PLECTREL_SOURCE_DIR) + "/keymaps/plec_defaults.ini";
  const std::string state_ = dir_.file("state");
  int plays_ = 0;
};

// `texts` appear in `output` in this order.
::testing::AssertionResult in_order(const std::string& output,
                                    const std::vector<std::string>& texts) {
  std::size_t at = 0;
  for (const std::string& text : texts) {
    const auto found = output.find(text, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" after offset " << at << " in\n"
                                           << output;
    }
    at = found + text.size();
  }
  return ::testing::AssertionSuccess();
}

const std::vector<std::string> kFirstScreens = {
    "plectrel trainer: 4 of 26 letters open",
    "type:  e",
    "right 0 of 0 (0%), 0 chords per minute",
    "type:  t",
    "right 1 of 1 (100%)",
    "type:  t",
    "you pressed 0L00 = i",
    "t is 0 L000: own binding",
    "   1 │●│ │ │",
    "right 1 of 2 (50%)",
    "t so far: 1 try, 1 wrong (100%), 0.50 s each",
    "type:  a",
    "a is 0 R000: own binding",  // after the pause
    "   1 │ │ │●│",
    "type:  o",
    "right 3 of 4 (75%)",
    "right 4 of 5 (80%)",
};

TEST_F(Trainer, AReplayedSessionShowsPromptsHintsFiguresAndKeepsTheProgress) {
  ChildProcess trainer(terminal_launch_of(
      PLECTREL_EXECUTABLE,
      {"-f", keymap_, "--train", "--seed", "3", "--replay", play(kFirstSession)}, environment()));
  ASSERT_EQ(trainer.wait_for_exit(), 0) << trainer.text(Channel::Terminal);
  const std::string output = trainer.text(Channel::Terminal);
  EXPECT_TRUE(in_order(output, kFirstScreens));
  EXPECT_NE(output.find("\x1b[H\x1b[2J"), std::string::npos);  // redrawn in place
  // The next targets are shown to read ahead: the new letters in their order at first.
  EXPECT_TRUE(in_order(
      output, {"type:  e\n         ^\n  then:  t  a  o", "type:  t\n         ^\n  then:  a  o  "}));
  EXPECT_TRUE(in_order(output, {"Session: 5 chords, 4 right (80%), 36 chords per minute\n",
                                "  a  0 R000  1 try, 0 wrong (0%), 4.25 s each\n",
                                "  e  0 M000  1 try, 0 wrong (0%), 1.58 s each\n",
                                "  o  0 0M00  1 try, 0 wrong (0%), 0.08 s each\n",
                                "  t  0 L000  2 tries, 1 wrong (50%), 0.40 s each\n",
                                "Progress kept in " + progress_file() + "\n"}));
  EXPECT_EQ(read_file(progress_file()), kFirstProgress);
  // The hint for a comes only after the pause, not at once.
  const auto prompt_a = output.find("type:  a");
  const auto first_screen_a = output.substr(prompt_a, output.find("\x1b[H", prompt_a) - prompt_a);
  EXPECT_EQ(first_screen_a.find("a is"), std::string::npos) << first_screen_a;

  // A second session starts from the file: no letter is new, so its target is drawn, and its
  // chord adds to the counts.
  ChildProcess second(terminal_launch_of(PLECTREL_EXECUTABLE,
                                         {"-f", keymap_, "--train", "--seed", "3", "--replay",
                                          play("chord 0 0RR0\n")},  // w: wrong for any target
                                         environment()));
  ASSERT_EQ(second.wait_for_exit(), 0) << second.text(Channel::Terminal);
  EXPECT_TRUE(in_order(second.text(Channel::Terminal),
                       {"you pressed 0RR0 = w", "Session: 1 chords, 0 right"}));
  auto progress = load_progress(progress_file());
  ASSERT_TRUE(progress) << progress.error().message;
  int attempts = 0, errors = 0;
  for (const auto& [piece, record] : progress.value().pieces) {
    attempts += record.attempts;
    errors += record.errors;
  }
  EXPECT_EQ(attempts, 6);
  EXPECT_EQ(errors, 2);
}

// Beyond the letters: with every piece before it sure, a lesson's first piece is the target, and
// the chord the keymap gives it (through the NUM latch, the Shift fallback) counts as right.
TEST_F(Trainer, TheLessonsBeyondTheLettersTeachDigitsPunctuationKeysAndCapitals) {
  // Everything before the lesson's first piece, sure.
  const auto sure_up_to = [](const std::string& first) {
    const std::string course_order =
        "etaoinshrdlcumwfgypbvkjxqz"
        "1234567890";
    TrainProgress progress;
    std::vector<std::string> pieces;
    for (char c : course_order) pieces.emplace_back(1, c);
    for (const char* more : {".", ",", "'", "\"", "-", "?", "!", ":", ";", "(", ")", "/", "{SPACE}",
                             "{ENTER}", "{BACKSPACE}", "{TAB}", "{ESCAPE}"}) {
      pieces.emplace_back(more);
    }
    for (const std::string& piece : pieces) {
      if (piece == first) break;
      progress.pieces[piece] = {3, 0, 60, 3};
      ++progress.unlocked;
    }
    return progress;
  };
  const struct {
    const char* lesson;
    std::string first;  // the lesson's first piece
    const char* script;
    const char* header;
  } kLessons[] = {
      {"digits", "1", "chord NUM 0000\nchord 0 L000\n",
       "26 letters and 1 of 53 more open, the latest in digits"},
      {"digits, the NUM thumb held", "1", "chord NUM L000\n",
       "26 letters and 1 of 53 more open, the latest in digits"},
      {"punctuation", ".", "chord 0 00RM\n",
       "26 letters and 11 of 53 more open, the latest in punctuation"},
      {"keys", "{SPACE}", "chord 0 000M\n",
       "26 letters and 23 of 53 more open, the latest in keys"},
      {"capitals", "E", "chord SHIFT M000\n",
       "26 letters and 28 of 53 more open, the latest in capitals"},
  };
  for (const auto& c : kLessons) {
    SCOPED_TRACE(c.lesson);
    std::filesystem::remove_all(state_);
    std::filesystem::create_directories(state_ + "/plectrel");
    std::ofstream file(progress_file());
    write_progress(sure_up_to(c.first), file);
    file.close();
    ChildProcess trainer(terminal_launch_of(
        PLECTREL_EXECUTABLE, {"-f", keymap_, "--train", "--seed", "3", "--replay", play(c.script)},
        environment()));
    ASSERT_EQ(trainer.wait_for_exit(), 0) << trainer.text(Channel::Terminal);
    EXPECT_TRUE(in_order(trainer.text(Channel::Terminal),
                         {std::string("plectrel trainer: ") + c.header, "type:  " + c.first,
                          "right 1 of 1 (100%)", "Session: 1 chords, 1 right (100%)"}));
  }
}

// --train-text: the learner's own words in order, each with the space or line end after it,
// the next ones shown ahead; what no chord types is left out and said.
TEST_F(Trainer, TrainTextDrillsTheWordsOfTheTextInOrder) {
  const std::string text = dir_.write("mine.txt", "the tea\nat \xc3\xa9t\xc3\xa9\n");
  ChildProcess trainer(terminal_launch_of(PLECTREL_EXECUTABLE,
                                          {"-f", keymap_, "--train-text", text, "--seed", "3",
                                           "--replay", play("type \"the tea\\nax\"\n")},
                                          environment()));
  ASSERT_EQ(trainer.wait_for_exit(), 0) << trainer.text(Channel::Terminal);
  const std::string output = trainer.text(Channel::Terminal);
  EXPECT_TRUE(in_order(output, {"plectrel: warning: no chord of the keymaps types \xc3\xa9: left "
                                "out of " +
                                    text,
                                "plectrel trainer: your text, 4 words", "type:  the{SPACE}",
                                "then:  tea{ENTER}  at{SPACE}  t{ENTER}", "type:  tea{ENTER}",
                                "then:  at{SPACE}  t{ENTER}", "type:  at{SPACE}",
                                "you pressed LR00 = x", "Session: 10 chords, 9 right (90%)"}))
      << output;
  auto progress = load_progress(progress_file());
  ASSERT_TRUE(progress) << progress.error().message;
  EXPECT_EQ(progress.value().pieces.at("{SPACE}").attempts, 1);
  EXPECT_EQ(progress.value().pieces.at("{ENTER}").attempts, 1);
  EXPECT_EQ(progress.value().pieces.at("t").errors, 1);  // x where t was due
}

// --stats reports the file, the weakest first, and says when nothing was practised yet.
TEST_F(Trainer, StatsReportTheProgressTheWeakestFirst) {
  const auto stats = [&] {
    return run_to_end(PLECTREL_EXECUTABLE, {"-f", keymap_, "--stats"}, "/dev/null");
  };
  setenv("XDG_STATE_HOME", state_.c_str(), 1);
  const Finished before = stats();
  EXPECT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.out, "Trainer progress in " + progress_file() +
                            ": 4 of 26 letters open\n  nothing practised yet\n");
  ChildProcess trainer(terminal_launch_of(
      PLECTREL_EXECUTABLE, {"-f", keymap_, "--train", "--replay", play(kFirstSession)},
      environment()));
  ASSERT_EQ(trainer.wait_for_exit(), 0) << trainer.text(Channel::Terminal);
  const Finished after = stats();
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "Trainer progress in " + progress_file() +
                           ": 4 of 26 letters open\n"
                           "  a  0 R000  1 try, 0 wrong (0%), 4.25 s each, weight 7.7\n"
                           "  t  0 L000  2 tries, 1 wrong (50%), 0.40 s each, weight 5.4\n"
                           "  e  0 M000  1 try, 0 wrong (0%), 1.58 s each, weight 5.2\n"
                           "  o  0 0M00  1 try, 0 wrong (0%), 0.08 s each, weight 3.8\n");
}

// The chord for "?" (FUNC L000) asks for the drawing at once, and is no attempt.
TEST_F(Trainer, TheQuestionMarkChordShowsTheDrawingAtOnce) {
  ChildProcess trainer(terminal_launch_of(
      PLECTREL_EXECUTABLE,
      {"-f", keymap_, "--train", "--replay", play("chord FUNC L000\nchord 0 M000\n")},
      environment()));
  ASSERT_EQ(trainer.wait_for_exit(), 0) << trainer.text(Channel::Terminal);
  EXPECT_TRUE(in_order(trainer.text(Channel::Terminal),
                       {"type:  e", "e is 0 M000: own binding", "   1 │ │●│ │", "right 0 of 0",
                        "type:  t", "right 1 of 1 (100%)", "Session: 1 chords, 1 right (100%)"}));
}

// The progress the first session leaves makes t (once wrong) and a (slow) weak, o (quick) and
// e strong: drawn from that file with a fixed seed, the weak letters come up more often.
TEST_F(Trainer, TheNextSessionPracticesTheWeakChordsMoreOften) {
  ChildProcess trainer(terminal_launch_of(
      PLECTREL_EXECUTABLE, {"-f", keymap_, "--train", "--replay", play(kFirstSession)},
      environment()));
  ASSERT_EQ(trainer.wait_for_exit(), 0) << trainer.text(Channel::Terminal);
  auto progress = load_progress(progress_file());
  ASSERT_TRUE(progress) << progress.error().message;

  UsLayoutOnly layout;
  Keymaps keymaps(layout);
  std::ostringstream messages;
  KeymapContext context{keymaps.table, keymaps.key_names, keymaps.modifiers, layout, messages};
  ASSERT_TRUE(load_keymap(keymap_, context).read_whole());
  const TrainCourse course = make_course(find_chord_ways(keymaps.table, keymaps.modifiers));
  TargetPicker picker(20261223);
  std::map<std::string, int> drawn;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) ++drawn[picker.next(course, progress.value()).pieces.at(0)];
  ASSERT_EQ(drawn.size(), 4u);
  // Weights 7.7 (a), 5.4 (t), 5.2 (e), 3.8 (o): shares 35%, 24%, 24%, 17%.
  EXPECT_GT(drawn["a"], drawn["t"]);
  EXPECT_GT(drawn["t"], drawn["o"] * 5 / 4);
  EXPECT_GT(drawn["e"], drawn["o"] * 5 / 4);
  EXPECT_NEAR(drawn["a"], kDraws * 0.35, kDraws * 0.03);
  EXPECT_NEAR(drawn["o"], kDraws * 0.17, kDraws * 0.03);
}

// The simulator live on a pseudo-terminal as the device, the trainer on --port: the same
// prompts, hints and accuracy, ended by SIGTERM once the script is played.
TEST_F(Trainer, TheSimulatorDrivesTheTrainerLiveOverAPseudoTerminal) {
  const std::string link = dir_.file("port");
  ChildProcess sim(launch_into_files(
      PLECTREL_SIM_EXECUTABLE,
      {"-f", keymap_, "--link", link, "--timeout", "30", dir_.write("live.sim", kFirstSession)},
      dir_, "sim"));
  ASSERT_TRUE(wait_for_terminal_link(link));
  ChildProcess trainer(terminal_launch_of(
      PLECTREL_EXECUTABLE, {"-f", keymap_, "--train", "--port", link}, environment()));
  EXPECT_EQ(sim.finish().status, 0);
  ASSERT_TRUE(trainer.wait_for_text(Channel::Terminal, "right 4 of 5 (80%)"))
      << trainer.text(Channel::Terminal);
  EXPECT_EQ(trainer.stop_with(SIGTERM), 0);
  const std::string output = trainer.text(Channel::Terminal);
  EXPECT_TRUE(in_order(output, kFirstScreens));
  EXPECT_TRUE(in_order(output, {"Session: 5 chords, 4 right (80%)", "Progress kept in "}));
  auto progress = load_progress(progress_file());
  ASSERT_TRUE(progress) << progress.error().message;
  EXPECT_EQ(progress.value().pieces["t"].attempts, 2);
  EXPECT_EQ(progress.value().pieces["t"].errors, 1);
  EXPECT_EQ(progress.value().pieces["a"].packets, 204);  // after the probe, packets are exact
}

}  // namespace
}  // namespace plectrel::testing
