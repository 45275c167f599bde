/*
 * Runs a typing session from two driver calls: before_packet advances a clock counted in packets,
 * and chord_typed compares the text a chord left in typed_ with the piece of the target that is
 * due. A right chord moves along the target, and its last piece may open new letters and brings up
 * the next target from a short queue; a wrong one leaves the same piece due. Each attempt is
 * counted both in the lasting progress and in the session's own figures, which the final report
 * uses. start must come first, because chords are ignored while the target is empty.
 */
#include "trainer/trainer.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/counted.hpp"
#include "chart/terminal_drawing.hpp"
#include "keymap/chord_notation.hpp"

namespace plectrel {
namespace {

constexpr double kPacketsPerMinute = 48 * 60;
constexpr const char* kClearScreen = "\x1b[H\x1b[2J";
// The chord that types a question mark asks for the target's drawing at once.
constexpr const char* kHintRequest = "?";
// How many targets are shown after the one to type, to read ahead.
constexpr std::size_t kShownAhead = 3;

// A chord as the learner pressed it: the fingers alone when no thumb was down ("0L00").
std::string pressed_notation(ChordCode chord) {
  // Any bit outside kFingerBits means a thumb was down, and then the full notation is needed.
  return (chord & ~kFingerBits) == 0 ? finger_field(chord) : chord_notation(chord);
}

// The mean time of an attempt: 96 packets over 4 attempts are 24 packets each, shown as "0.50 s".
std::string seconds_text(std::int64_t packets, int attempts) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f s",
                attempts == 0 ? 0.0 : static_cast<double>(packets) / attempts / 48.0);
  return text;
}

// Rounded to the nearest whole number, so 2 of 3 gives "67%"; a whole of zero gives "0%" instead
// of a division by zero.
std::string percent(int part, int whole) {
  return std::to_string(whole == 0 ? 0 : static_cast<int>(std::lround(100.0 * part / whole))) + "%";
}

std::string joined(const Target& target) {
  std::string text;
  for (const std::string& piece : target.pieces) text += piece;
  return text;
}

std::string piece_figures(const PieceRecord& record) {
  return counted(record.attempts, "try", "tries") + ", " + std::to_string(record.errors) +
         " wrong (" + percent(record.errors, record.attempts) + "), " +
         seconds_text(record.packets, record.attempts) + " each";
}

// Wrong attempts add their packets too, so the mean time covers every try; a single error sets the
// streak back to zero.
void count(PieceRecord& record, bool right, std::int64_t packets) {
  ++record.attempts;
  record.packets += packets;
  if (right) {
    ++record.streak;
  } else {
    ++record.errors;
    record.streak = 0;
  }
}

}  // namespace

double chords_per_minute(const SessionFigures& figures) {
  // 10 right chords in 480 packets (ten seconds) make 10 * 2880 / 480 = 60 a minute.
  if (figures.packets == 0) return 0;
  return figures.right * kPacketsPerMinute / static_cast<double>(figures.packets);
}

// `ways`, `out` and the drill behind settings.text are referred to, not copied, so they must
// outlive the trainer.
Trainer::Trainer(const ChordWays& ways, TrainProgress progress, const TrainerSettings& settings,
                 std::ostream& out)
    : ways_(ways),
      course_(make_course(ways)),
      progress_(std::move(progress)),
      settings_(settings),
      out_(out),
      picker_(settings.seed) {}

void Trainer::start() {
  // Worked out before the first draw of targets, because the picker is handed progress_.
  progress_.unlocked = open_letters(course_, progress_);
  new_target();
  draw();
}

void Trainer::before_packet() {
  ++packets_;
  // hint_shown_ keeps this from redrawing on every packet once the pause is long enough.
  if (!hint_shown_ && !target_.pieces.empty() &&
      packets_ - attempt_start_ >= settings_.hint_after_packets) {
    hint_shown_ = true;
    draw();
  }
}

void Trainer::chord_typed(const EmittedChord& emitted) {
  // Taken even when there is no target, so that this chord's text cannot be mixed into the next
  // one's.
  const std::string typed = typed_.take();
  if (target_.pieces.empty()) return;
  if (emitted.latch_toggled) {
    // Not an attempt: the latch is how some characters are reached.
    latch_on_ = !latch_on_;
    message_ = latch_on_ ? "NUM latch on" : "NUM latch off";
  } else {
    judge(emitted, typed);
  }
  draw();
}

// Needs a target with a piece still due, which chord_typed has checked. Asking for the hint
// returns before attempt_start_ is touched, so the time spent asking counts towards the attempt
// that follows.
void Trainer::judge(const EmittedChord& emitted, const std::string& typed) {
  if (typed == kHintRequest) {
    // No target holds it: the targets are letters and words.
    hint_shown_ = true;
    message_.clear();
    return;
  }
  const std::string wanted = expected();
  const bool right = typed == wanted;
  const std::int64_t took = packets_ - attempt_start_;
  // Restarted after a wrong chord as well: a retry is timed from the mistake, and the times of all
  // attempts add up to figures_.packets.
  attempt_start_ = packets_;
  // The record is that of the piece wanted, not of what was typed; the first attempt at a piece
  // creates it.
  count(progress_.pieces[wanted], right, took);
  count(figures_.pieces[wanted], right, took);
  ++figures_.attempts;
  figures_.packets = packets_;
  if (!right) {
    message_ = "you pressed " + pressed_notation(emitted.chord) + " = " +
               (typed.empty() ? "nothing" : typed);
    hint_shown_ = true;
    return;
  }
  ++figures_.right;
  message_.clear();
  hint_shown_ = false;
  // Until the last piece is typed the target stays, and chord_typed redraws it with the caret
  // moved on.
  if (++position_ < target_.pieces.size()) return;
  const int open_before = progress_.unlocked;
  // Must follow the counting above, so that the attempt just made can open a letter.
  progress_.unlocked = open_letters(course_, progress_);
  if (progress_.unlocked > open_before && settings_.text == nullptr) {
    ahead_.clear();  // the letter just opened comes next, not after those drawn before it
    // The old count is the index of the first newly opened entry: with 5 open before, that is
    // letters[5]. If several open at once, only this one is named.
    const auto opened = static_cast<std::size_t>(open_before);
    message_ = (opened < course_.letter_count ? "new letter: "
                                              : "new in " + course_.lessons[opened] + ": ") +
               course_.letters[opened];
  }
  new_target();
}

Target Trainer::drawn() {
  if (settings_.text != nullptr) return picker_.next_word(*settings_.text, progress_);
  std::vector<Target> queued(ahead_.begin(), ahead_.end());
  return picker_.next(course_, progress_, queued);
}

// Leaves a target and three more behind it: the first call draws four, later ones usually one. The
// course picker is told what is already queued, the current target included; the text drill's is
// not.
void Trainer::new_target() {
  if (ahead_.empty()) ahead_.push_back(drawn());
  target_ = ahead_.front();
  ahead_.pop_front();
  while (ahead_.size() < kShownAhead) {
    std::vector<Target> queued(ahead_.begin(), ahead_.end());
    queued.push_back(target_);
    ahead_.push_back(settings_.text != nullptr ? picker_.next_word(*settings_.text, progress_)
                                               : picker_.next(course_, progress_, queued));
  }
  // judge leaves position_ one past the finished target's last piece, where expected() would
  // throw.
  position_ = 0;
}

// The screen is put together in a string first, so that out_ receives it in one write.
void Trainer::draw() {
  std::ostringstream screen;
  screen << (settings_.screen == Screen::Terminal ? kClearScreen : "\n");
  screen << "plectrel trainer: "
         << (settings_.text != nullptr
                 ? "your text, " +
                       counted(static_cast<int>(settings_.text->words.size()), "word", "words")
                 : open_summary(course_, progress_.unlocked))
         << "\n\n";
  if (target_.pieces.empty()) {
    screen << "  No chord of the keymap types a letter: nothing to practise.\n";
  } else {
    std::size_t column = 0;
    // Moves the caret under the piece due: for pieces "th" and "e" with position_ 1, column is 2
    // and the caret stands under the "e".
    for (std::size_t i = 0; i < position_; ++i) column += target_.pieces[i].size();
    screen << "  type:  " << joined(target_) << "\n"
           << "         " << std::string(column, ' ') << "^\n";
    std::string then;
    for (const Target& next : ahead_) {
      if (!next.pieces.empty()) then += "  " + joined(next);
    }
    if (!then.empty()) screen << "  then:" << then << "\n";
    screen << "\n";
    screen << "  " << message_ << "\n";
    if (hint_shown_) {
      const auto ways = ways_typing(ways_, expected());
      if (!ways.empty()) {
        const ChordWay& way = *ways.front();
        screen << "  " << expected() << " is " << chord_notation(way.chord) << ": "
               << way_description(way, ways_) << "\n";
        for (const std::string& line : terminal_chord_drawing(way.chord)) {
          screen << "  " << line << "\n";
        }
      }
    }
  }
  screen << "\n  right " << figures_.right << " of " << figures_.attempts << " ("
         << percent(figures_.right, figures_.attempts) << "), "
         << std::lround(chords_per_minute(figures_)) << " chords per minute\n";
  if (!target_.pieces.empty()) {
    // The chord waited for, over all sessions: why it comes up as often as it does.
    const auto record = progress_.pieces.find(expected());
    // Looked up with find rather than [], so that drawing never adds an empty record to the
    // progress.
    if (record != progress_.pieces.end() && record->second.attempts > 0) {
      screen << "  " << expected() << " so far: " << piece_figures(record->second) << "\n";
    }
  }
  out_ << screen.str() << std::flush;
}

void Trainer::finish() {
  out_ << (settings_.screen == Screen::Terminal ? kClearScreen : "\n");
  out_ << "Session: " << figures_.attempts << " chords, " << figures_.right << " right ("
       << percent(figures_.right, figures_.attempts) << "), "
       << std::lround(chords_per_minute(figures_)) << " chords per minute\n";
  // Holds only pieces attempted in this session, in the map's string order; a piece no chord types
  // is listed with its chord left blank.
  for (const auto& [piece, record] : figures_.pieces) {
    const auto ways = ways_typing(ways_, piece);
    const std::string chord = ways.empty() ? "" : chord_notation(ways.front()->chord);
    out_ << "  " << piece << "  " << chord << "  " << piece_figures(record) << "\n";
  }
  out_ << std::flush;
}

}  // namespace plectrel
