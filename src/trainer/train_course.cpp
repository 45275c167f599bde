/*
 * Turns what a keymap can type into an ordered course, works out how much of it is open to a
 * learner, and draws what to practise next. The open part is a prefix of the course, computed anew
 * from the progress on each draw, and `practice_weight` ranks the pieces within it. A text of the
 * learner's own takes another path: it is cut into words once, and the picker then walks them in
 * order before drawing by weight. Progress is only read here; what changes between draws is the
 * picker's generator and its position in the text.
 */
#include "trainer/train_course.hpp"

#include <algorithm>
#include <string_view>

#include "base/utf8.hpp"

namespace plectrel {
namespace {

constexpr std::string_view kLetterFrequencyOrder = "etaoinshrdlcumwfgypbvkjxqz";
// The lessons after the letters: the digits as a number pad is read, punctuation by how often
// English text has it, the keys every text needs.
constexpr std::string_view kDigitOrder = "1234567890";
constexpr std::string_view kPunctuationOrder = ".,'\"-?!:;()/";
constexpr std::string_view kKeys[] = {"{SPACE}", "{ENTER}", "{BACKSPACE}", "{TAB}", "{ESCAPE}"};
constexpr int kBigramsFrom = 8;
constexpr int kWordsFrom = 14;
constexpr int kSureStreak = 3;
// With the streak of three, this lets one early mistake pass at 4 attempts (1 <= 1.0) but not two
// at 7 (2 > 1.75).
constexpr double kSureErrorRate = 0.25;
constexpr std::int64_t kSurePackets = 96;  // two seconds an attempt, on average
constexpr double kPacketsPerSecond = 48;

// The most frequent words of English.
constexpr std::string_view kWords[] = {
    "the",   "of",    "and",   "to",     "in",   "is",   "you",   "that",   "it",    "he",
    "was",   "for",   "on",    "are",    "as",   "with", "his",   "they",   "at",    "be",
    "this",  "have",  "from",  "or",     "one",  "had",  "by",    "word",   "but",   "not",
    "what",  "all",   "were",  "we",     "when", "your", "can",   "said",   "there", "use",
    "an",    "each",  "which", "she",    "do",   "how",  "their", "if",     "will",  "up",
    "other", "about", "out",   "many",   "then", "them", "these", "so",     "some",  "her",
    "would", "make",  "like",  "him",    "into", "time", "has",   "look",   "two",   "more",
    "write", "go",    "see",   "number", "no",   "way",  "could", "people", "my",    "than",
    "first", "water", "been",  "call",   "who",  "its",  "now",   "find",   "long",  "down",
    "day",   "did",   "get",   "come",   "made", "may",  "part",  "over",   "new",   "sound"};

// The pointer leads into `progress.pieces`, so it holds only while that entry stays in the map.
// Null means the piece has no record yet, which `practice_weight` and `next` both rely on.
const PieceRecord* record_of(const TrainProgress& progress, const std::string& piece) {
  const auto found = progress.pieces.find(piece);
  return found == progress.pieces.end() ? nullptr : &found->second;
}

bool spells_with(std::string_view word, const std::vector<std::string>& open) {
  return std::all_of(word.begin(), word.end(), [&](char c) {
    return std::find(open.begin(), open.end(), std::string(1, c)) != open.end();
  });
}

}  // namespace

TrainCourse make_course(const ChordWays& ways) {
  TrainCourse course;
  // A piece without a chord is skipped, and both vectors grow together, so `lessons[i]` is the
  // lesson of `letters[i]`.
  const auto add = [&](const std::string& piece, const char* lesson) {
    if (ways_typing(ways, piece).empty()) return;
    course.letters.push_back(piece);
    course.lessons.emplace_back(lesson);
  };
  for (char c : kLetterFrequencyOrder) add(std::string(1, c), "letters");
  // Taken before any other lesson is added: it counts the letters this keymap types, which may be
  // fewer than 26.
  course.letter_count = course.letters.size();
  for (char c : kDigitOrder) add(std::string(1, c), "digits");
  for (char c : kPunctuationOrder) add(std::string(1, c), "punctuation");
  for (std::string_view key : kKeys) add(std::string(key), "keys");
  for (char c : kLetterFrequencyOrder)
    add(std::string(1, static_cast<char>(c - 'a' + 'A')), "capitals");
  return course;
}

std::string open_summary(const TrainCourse& course, int open) {
  const auto letters = static_cast<int>(course.letter_count);
  if (open <= letters) {
    return std::to_string(open) + " of " + std::to_string(letters) + " letters open";
  }
  const auto more = static_cast<int>(course.letters.size()) - letters;
  // `open` is above the letter count here, so the index is at least 0; it must not exceed the size
  // of the course. With 26 letters and `open` at 29, `lessons[28]` belongs to the third piece
  // after the letters.
  return std::to_string(letters) + " letters and " + std::to_string(open - letters) + " of " +
         std::to_string(more) + " more open, the latest in " +
         course.lessons[static_cast<std::size_t>(open - 1)];
}

// The added 1 and 2 pull a short record towards an error rate of one half, so a single lucky try
// does not make a piece look easy. For 10 attempts, 1 error and 480 packets the rate is 2/12 and
// the mean 1 second, giving 1 + 1.33 + 1 = 3.33. Zero attempts are answered first because the mean
// divides by them.
double practice_weight(const PieceRecord* record) {
  if (record == nullptr || record->attempts == 0) return 1 + 8 * 0.5;
  const double error_rate = (record->errors + 1.0) / (record->attempts + 2.0);
  const double seconds =
      static_cast<double>(record->packets) / record->attempts / kPacketsPerSecond;
  return 1 + 8 * error_rate + std::min(seconds, 4.0);
}

// The limits are multiplied by the attempts instead of dividing by them, so an empty record is
// simply not sure. With 8 attempts, 2 errors and 700 packets a streak of 3 is enough: 2 <= 2 and
// 700 <= 768.
bool is_sure(const PieceRecord& record) {
  return record.attempts >= kSureStreak && record.streak >= kSureStreak &&
         record.errors <= kSureErrorRate * record.attempts &&
         record.packets <= kSurePackets * record.attempts;
}

// The stored count is a floor: a piece that was unlocked stays open even if its record gets worse.
int open_letters(const TrainCourse& course, const TrainProgress& progress) {
  const int all = static_cast<int>(course.letters.size());
  int open = std::min(all, std::max(progress.unlocked, kFirstLetters));
  const auto sure = [&](const std::string& letter) {
    const PieceRecord* record = record_of(progress, letter);
    return record != nullptr && is_sure(*record);
  };
  // A piece without a record is not sure, so the loop normally stops after opening one; it runs on
  // only over pieces that already have sure records.
  while (open < all && std::all_of(course.letters.begin(), course.letters.begin() + open, sure)) {
    ++open;
  }
  return open;
}

// The generator gives 32 bits and the divisor is 2^32, so the largest number still comes out below
// 1.
double TargetPicker::uniform() {
  return static_cast<double>(random_()) / 4294967296.0;
}

// `count` must be at least 1, since `count - 1` wraps at zero. With 5 choices, 0.99 gives index 4.
std::size_t TargetPicker::below(std::size_t count) {
  return std::min(count - 1, static_cast<std::size_t>(uniform() * static_cast<double>(count)));
}

// The course must not be empty; `next` checks that first. The weights lie end to end and the drawn
// point falls into one of them: for weights 5, 2 and 3 a draw of 0.6 gives point 6, which passes
// the first, leaves 1 and picks the second.
std::string TargetPicker::weighted_letter(const TrainCourse& course,
                                          const TrainProgress& progress) {
  const auto open = static_cast<std::size_t>(open_letters(course, progress));
  std::vector<double> weights;
  double total = 0;
  for (std::size_t i = 0; i < open; ++i) {
    weights.push_back(practice_weight(record_of(progress, course.letters[i])));
    total += weights.back();
  }
  double point = uniform() * total;
  for (std::size_t i = 0; i < open; ++i) {
    if (point < weights[i]) return course.letters[i];
    point -= weights[i];
  }
  // Reached only when rounding in the subtractions carries the point past the last weight.
  return course.letters[open - 1];
}

Target TargetPicker::next(const TrainCourse& course, const TrainProgress& progress,
                          const std::vector<Target>& queued) {
  if (course.letters.empty()) return {};
  const int open = open_letters(course, progress);
  const std::vector<std::string> open_ones(course.letters.begin(), course.letters.begin() + open);
  // A letter just opened is shown before any is drawn.
  for (const std::string& letter : open_ones) {
    // Only a queued target of this piece alone counts as shown; a bigram or word containing it
    // does not.
    const Target alone{{letter}};
    if (record_of(progress, letter) == nullptr &&
        std::find(queued.begin(), queued.end(), alone) == queued.end()) {
      return alone;
    }
  }
  std::vector<std::string_view> words;
  if (open >= kWordsFrom) {
    for (std::string_view word : kWords) {
      if (spells_with(word, open_ones)) words.push_back(word);
    }
  }
  // One number settles the kind. With fourteen open and a word to spell, below 0.25 is a word, up
  // to 0.5 a bigram, the rest a single piece; when no word can be spelled, bigrams take the whole
  // lower half.
  const double kind = uniform();
  if (!words.empty() && kind < 0.25) {
    Target target;
    for (char c : words[below(words.size())]) target.pieces.emplace_back(1, c);
    return target;
  }
  const double bigram_share = open >= kWordsFrom ? 0.5 : open >= kBigramsFrom ? 1.0 / 3 : 0;
  if (kind < bigram_share) {
    std::string first = weighted_letter(course, progress);
    return {{first, weighted_letter(course, progress)}};
  }
  return {{weighted_letter(course, progress)}};
}

Target TargetPicker::next_word(const TextDrill& drill, const TrainProgress& progress) {
  if (drill.words.empty()) return {};
  // The first pass draws no random numbers. The position belongs to the picker, not to the drill,
  // so one picker should serve one drill.
  if (next_word_ < drill.words.size()) return drill.words[next_word_++];
  // Then each word by the mean weight of its pieces: the words with the weak chords come back.
  std::vector<double> weights;
  double total = 0;
  for (const Target& word : drill.words) {
    double sum = 0;
    for (const std::string& piece : word.pieces) sum += practice_weight(record_of(progress, piece));
    // The mean keeps long words from being favoured for their length: pieces weighing 5 and 2 make
    // 3.5. Words from `make_text_drill` have at least one piece, so the divisor is not zero.
    weights.push_back(sum / static_cast<double>(word.pieces.size()));
    total += weights.back();
  }
  double point = uniform() * total;
  for (std::size_t i = 0; i < drill.words.size(); ++i) {
    if (point < weights[i]) return drill.words[i];
    point -= weights[i];
  }
  return drill.words.back();
}

// "to  be" and a line end become t, o, {SPACE} and b, e, {ENTER}; the second space is dropped.
TextDrill make_text_drill(const std::string& text, const ChordWays& ways) {
  TextDrill drill;
  Target word;
  const auto piece_of = [](const TextUnit& unit) {
    if (unit.value == ' ') return std::string("{SPACE}");
    if (unit.value == '\n') return std::string("{ENTER}");
    if (unit.value == '\t') return std::string("{TAB}");
    if (unit.kind == TextUnit::Kind::LoneByte) return std::string(1, static_cast<char>(unit.value));
    return utf8_encode(unit.value);
  };
  const auto end_word = [&] {
    if (!word.pieces.empty()) drill.words.push_back(std::move(word));
    word = Target{};
  };
  for (std::size_t at = 0; at < text.size();) {
    const TextUnit decoded = decode_text_unit(std::string_view(text).substr(at));
    at += decoded.length;
    // Dropped so that a CR LF line end gives one {ENTER}.
    if (decoded.value == '\r') continue;
    const std::string piece = piece_of(decoded);
    const bool gap = decoded.value == ' ' || decoded.value == '\n' || decoded.value == '\t';
    if (ways_typing(ways, piece).empty()) {
      if (std::find(drill.untypable.begin(), drill.untypable.end(), piece) ==
          drill.untypable.end()) {
        drill.untypable.push_back(piece);
      }
    } else if (!(gap && word.pieces.empty())) {
      word.pieces.push_back(piece);  // a gap after a word belongs to it; more gaps are dropped
    }
    // A gap ends the word even when the keymap has no chord for it.
    if (gap) end_word();
  }
  end_word();
  return drill;
}

}  // namespace plectrel
