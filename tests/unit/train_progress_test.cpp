// The trainer's memory: the progress file's format read back exactly and refused where a line is
// not of it, the file name per keymap, and the rule that opens a letter once the open ones are
// sure.
#include <gtest/gtest.h>

#include <sstream>

#include "app/train_course.hpp"
#include "app/train_progress.hpp"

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

TEST(TrainProgress, IsKeptPerKeymap) {
  EXPECT_EQ(progress_file_name({}, "/etc/plectrel/plec_defaults.ini"),
            "plec_defaults.ini.progress");
  EXPECT_EQ(progress_file_name({"a/base.ini", "c:\\keys\\my keys.ini"}, "unused"),
            "base.ini+my_keys.ini.progress");
}

TEST(TrainCourse, OpensTheNextLetterOnceTheOpenOnesAreSure) {
  const TrainCourse course{{"e", "t", "a", "o", "i", "n"}};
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
