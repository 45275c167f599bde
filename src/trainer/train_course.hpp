#pragma once
// What the trainer teaches and in which order, and how it picks what to practise next.
//
// The course is the letters the keymap types, in the order of their frequency in English
// (e t a o i n s h r d l c u m w f g y p b v k j x q z), then the digits, punctuation, the
// keys Space, Enter, Backspace, Tab and Escape, and the capitals. Four are open at the start; the
// next one opens when every open one is sure: practised at least three times, the last three right
// in a row, no more than a quarter of all attempts wrong, and typed in two seconds on average.
//
// A letter just opened comes first, once. After that each target is drawn at random, weighted by
// how weak a letter is:
//   weight = 1 + 8 * (errors + 1) / (attempts + 2) + min(mean seconds per attempt, 4)
// so a letter never practised weighs 5, one always right and quick close to 1, one wrong half
// the time 5 and more. With eight letters open, a third of the targets are bigrams (two letters,
// each drawn by weight); with fourteen, a quarter are bigrams and a quarter the most frequent
// words of English that the open letters spell.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "output/chord_ways.hpp"
#include "trainer/train_progress.hpp"

namespace plectrel {

inline constexpr int kFirstLetters = 4;

// After the letters, the lessons beyond them, each of what the keymap types of it (a digit
// through the NUM layer or its latch, a capital through the Shift fallback, as the keymap has
// it): the digits, punctuation, the keys Space, Enter, Backspace, Tab and Escape, the capitals.
struct TrainCourse {
  // As typed_text.hpp writes them ("e", "1", "{ENTER}", "E"), in the order they open.
  std::vector<std::string> letters;
  std::vector<std::string> lessons;  // each piece's lesson: "letters", "digits", ...
  std::size_t letter_count = 0;      // the letters come first
};

TrainCourse make_course(const ChordWays& ways);

// Never practised when `record` is null.
double practice_weight(const PieceRecord* record);

bool is_sure(const PieceRecord& record);

// The letters open after `progress`: at least kFirstLetters (or all, when the course is
// shorter), one more each time all open ones are sure.
int open_letters(const TrainCourse& course, const TrainProgress& progress);

// "4 of 26 letters open" while letters open; then "26 letters and 3 of 49 more open, the
// latest in digits".
std::string open_summary(const TrainCourse& course, int open);

struct Target {
  std::vector<std::string> pieces;  // typed one chord each

  friend bool operator==(const Target&, const Target&) = default;
};

// --train-text: the learner's own text as targets, one word each (with the space or line end
// after it), in the order of the text; pieces the keymap does not type are left out.
struct TextDrill {
  std::vector<Target> words;
  std::vector<std::string> untypable;  // what was left out, each once
};

TextDrill make_text_drill(const std::string& text, const ChordWays& ways);

// Draws targets with a Mersenne twister, whose numbers the standard fixes, turned into choices
// here rather than by the library's distributions, which differ between systems: so a seed gives
// the same targets everywhere.
class TargetPicker {
 public:
  explicit TargetPicker(std::uint32_t seed) : random_(seed) {}

  // The next target; `queued` are the targets already drawn and not yet typed, so that a letter
  // just opened is shown once, not once for each of them.
  Target next(const TrainCourse& course, const TrainProgress& progress,
              const std::vector<Target>& queued = {});

  // --train-text: the text's words in order, then drawn by the weight of their pieces.
  Target next_word(const TextDrill& drill, const TrainProgress& progress);

  // One of the open letters, drawn by weight.
  std::string weighted_letter(const TrainCourse& course, const TrainProgress& progress);

 private:
  double uniform();  // in [0, 1)
  std::size_t below(std::size_t count);

  std::mt19937 random_;
  std::size_t next_word_ = 0;  // in the first pass through the text
};

}  // namespace plectrel
