// The trainer's memory: the progress file's format read back exactly and refused where a line is
// not of it, the file name per keymap, and the rule that opens a letter once the open ones are
// sure.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "trainer/train_course.hpp"
#include "trainer/train_progress.hpp"

namespace plectrel {
namespace {

TEST(TrainProgress, ReadsBackWhatItWrote) {
  TrainProgress progress;
  progress.unlocked = 7;
  progress.pieces["e"] = {12, 1, 540, 5};
  progress.pieces["{SPACE}"] = {3, 3, 90, 0};
  std::ostringstream out;
  write_progress(progress, out);
  std::istringstream in(out.str());
  const auto read = read_progress(in);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read.value(), progress);
}

TEST(TrainProgress, RefusesWhatIsNotOfTheFormat) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "not a trainer progress file"},
      {"unlocked 4\n", "line 1: not a trainer progress file"},
      {"plectrel-train 1\nunlocked x\n", "line 2: unlocked needs a count"},
      {"plectrel-train 1\ne 3 1 90\n", "line 2: expected: WHAT ATTEMPTS ERRORS PACKETS STREAK"},
      {"plectrel-train 1\ne 3 4 90 0\n", "line 2: expected: WHAT ATTEMPTS ERRORS PACKETS STREAK"},
      {"plectrel-train 1\n# note\ne 3 1 -5 0\n",
       "line 3: expected: WHAT ATTEMPTS ERRORS PACKETS STREAK"},
      {"plectrel-train 1\ne 3 1 90 4\n", "line 2: expected: WHAT ATTEMPTS ERRORS PACKETS STREAK"},
      {"plectrel-train 1\ne 3 1 90 1 x\n", "line 2: more than five fields"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    const auto read = read_progress(in);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.error) << c.text;
  }
}

TEST(TrainProgress, IsKeptPerKeymapInAFileOfABoundedName) {
  const std::string defaults = progress_file_name({"/etc/plectrel/plec_defaults.ini"});
  EXPECT_TRUE(defaults.starts_with("plec_defaults.ini-")) << defaults;
  EXPECT_TRUE(defaults.ends_with(".progress")) << defaults;
  EXPECT_EQ(defaults.size(), std::string("plec_defaults.ini-").size() + 16 + 9) << defaults;
  EXPECT_EQ(progress_file_name({"/etc/plectrel/plec_defaults.ini"}), defaults);  // stable
  const std::string two = progress_file_name({"/home/u/a/base.ini", "c:\\keys\\my keys.ini"});
  EXPECT_TRUE(two.starts_with("base.ini+my_keys.ini-")) << two;
  // One name in two folders, or the same keymaps in another order: other files.
  EXPECT_NE(progress_file_name({"/a/keys.ini"}), progress_file_name({"/b/keys.ini"}));
  EXPECT_NE(progress_file_name({"/a/x.ini", "/a/y.ini"}),
            progress_file_name({"/a/y.ini", "/a/x.ini"}));
  // Thirteen keymaps of long names still make a name any file system takes.
  std::vector<std::string> many;
  for (int i = 0; i < 13; ++i) {
    many.push_back("/home/u/keymaps/" + std::string(60, 'k') + std::to_string(i) + ".ini");
  }
  const std::string bounded = progress_file_name(many);
  EXPECT_EQ(bounded.size(), 64u + 1 + 16 + 9) << bounded;
  EXPECT_EQ(old_progress_file_name({"a/base.ini", "c:\\keys\\my keys.ini"}),
            "base.ini+my_keys.ini.progress");
}

// Two sessions started from the same file: the second to save adds its own attempts to what
// the first saved meanwhile.
TEST(TrainProgress, ASessionIsMergedIntoTheFileAsItIsNow) {
  const PieceRecord e_start{4, 1, 400, 2};
  TrainProgress start;
  start.unlocked = 4;
  start.pieces = {{"e", e_start}, {"t", {2, 0, 100, 2}}};
  TrainProgress first = start;  // saved first: e twice more, both right, and a opened
  first.unlocked = 5;
  first.pieces["e"] = {6, 1, 500, 4};
  first.pieces["a"] = {1, 0, 60, 1};
  TrainProgress second = start;  // e three times, one wrong at the end; o new
  second.pieces["e"] = {7, 2, 700, 0};
  second.pieces["o"] = {2, 1, 90, 1};

  const TrainProgress merged = merged_progress(first, start, second);
  EXPECT_EQ(merged.unlocked, 5);
  EXPECT_EQ(merged.pieces.at("e"), (PieceRecord{9, 2, 800, 0}));
  EXPECT_EQ(merged.pieces.at("t"), (PieceRecord{2, 0, 100, 2}));  // practised by neither
  EXPECT_EQ(merged.pieces.at("a"), (PieceRecord{1, 0, 60, 1}));   // the first session's
  EXPECT_EQ(merged.pieces.at("o"), (PieceRecord{2, 1, 90, 1}));   // the second's
  // Alone, a session's file is what it ends with.
  EXPECT_EQ(merged_progress(start, start, second), second);
  // A file emptied meanwhile (moved aside) keeps at least this session's work.
  const TrainProgress onto_fresh = merged_progress(TrainProgress{}, start, second);
  EXPECT_EQ(onto_fresh.pieces.at("e"), (PieceRecord{3, 1, 300, 0}));
  EXPECT_EQ(onto_fresh.pieces.count("t"), 0u);
}

TEST(TrainCourse, OpensTheNextLetterOnceTheOpenOnesAreSure) {
  TrainCourse course;
  course.letters = {"e", "t", "a", "o", "i", "n"};
  course.lessons.assign(6, "letters");
  course.letter_count = 6;
  TrainProgress progress;
  EXPECT_EQ(open_letters(course, progress), 4);
  const PieceRecord sure{3, 0, 60, 3};
  for (const char* letter : {"e", "t", "a"}) progress.pieces[letter] = sure;
  EXPECT_EQ(open_letters(course, progress), 4);
  progress.pieces["o"] = {4, 1, 80, 3};  // a quarter wrong is still sure
  EXPECT_EQ(open_letters(course, progress), 5);
  // Not sure: too slow on average, a mistake among the last three, or too few attempts.
  for (const PieceRecord& unsure :
       {PieceRecord{3, 0, 300, 3}, PieceRecord{5, 1, 100, 2}, PieceRecord{2, 0, 20, 2}}) {
    progress.pieces["o"] = unsure;
    EXPECT_EQ(open_letters(course, progress), 4);
  }
  // What a past session opened stays open.
  progress.unlocked = 6;
  EXPECT_EQ(open_letters(course, progress), 6);
}

// After the text's words in order, the words whose chords go wrong come back more often.
TEST(TrainCourse, TheTextsWordsComeInOrderThenTheWeakOnesMoreOften) {
  TextDrill drill;
  drill.words = {{{"a", "t"}}, {{"o", "i"}}, {{"e"}}};
  TrainProgress progress;
  progress.pieces["a"] = {10, 0, 200, 10};
  progress.pieces["t"] = {10, 0, 200, 10};
  progress.pieces["o"] = {10, 6, 600, 0};
  progress.pieces["i"] = {10, 5, 600, 0};
  progress.pieces["e"] = {10, 0, 200, 10};
  TargetPicker picker(7);
  for (const Target& word : drill.words) EXPECT_EQ(picker.next_word(drill, progress), word);
  std::map<std::string, int> drawn;
  for (int i = 0; i < 3000; ++i) ++drawn[picker.next_word(drill, progress).pieces.front()];
  EXPECT_GT(drawn["o"], 2 * drawn["a"]);
  EXPECT_GT(drawn["o"], 2 * drawn["e"]);
  EXPECT_GT(drawn["a"], 0);
}

TEST(TrainCourse, AWeakLetterWeighsMore) {
  const PieceRecord strong{10, 0, 200, 10};
  const PieceRecord wrong_often{10, 5, 200, 0};
  const PieceRecord slow{10, 0, 1500, 10};
  EXPECT_LT(practice_weight(&strong), practice_weight(nullptr));
  EXPECT_GT(practice_weight(&wrong_often), 2 * practice_weight(&strong));
  EXPECT_GT(practice_weight(&slow), practice_weight(&strong) + 2);
}

}  // namespace
}  // namespace plectrel
