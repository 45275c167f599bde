#pragma once
// The trainer's session: it sits where the driver's output would be, so every chord it judges
// was recognized by the driver's own packet handler and read by its own key output (the NUM
// latch, the fallback and auto-repeat included), and it types nothing. It shows a target, the
// chord's drawing once the learner has paused (three seconds), got it wrong or asked for it (the
// chord that types "?", which is no attempt), what was pressed
// when it was wrong ("you pressed 0L00 = a"), and the accuracy and speed as it goes; at the end
// a report per chord. Time is counted in packets, 48 a second, so a replayed session gives the
// same figures every time.
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <string>

#include "output/chord_observer.hpp"
#include "output/chord_ways.hpp"
#include "output/typed_text.hpp"
#include "trainer/train_course.hpp"
#include "trainer/train_progress.hpp"

namespace plectrel {

enum class Screen {
  Terminal,  // redrawn in place with ANSI/VT sequences
  Lines,     // each screen printed after the last, for a pipe or a file
};

struct TrainerSettings {
  Screen screen = Screen::Terminal;
  std::uint32_t seed = 1;
  std::int64_t hint_after_packets = 144;  // three seconds without a chord
  const TextDrill* text = nullptr;        // --train-text: the learner's text instead of the course
};

struct SessionFigures {
  int attempts = 0;
  int right = 0;
  std::int64_t packets = 0;  // from the start to the last attempt
  std::map<std::string, PieceRecord> pieces;
};

// Right chords per minute.
double chords_per_minute(const SessionFigures& figures);

class Trainer final : public ChordObserver {
 public:
  Trainer(const ChordWays& ways, TrainProgress progress, const TrainerSettings& settings,
          std::ostream& out);

  // Where the driver's key output types: it only notes what the events type.
  InputSink& keys() { return typed_; }

  void start();
  // Called before each packet is handled: the trainer's clock.
  void before_packet();
  void chord_emitted(ChordCode) override { typed_.take(); }
  void chord_typed(const EmittedChord& emitted) override;

  // The report of the session.
  void finish();

  const TrainProgress& progress() const { return progress_; }
  const SessionFigures& figures() const { return figures_; }

 private:
  void judge(const EmittedChord& emitted, const std::string& typed);
  void new_target();
  Target drawn();
  void draw();
  std::string expected() const { return target_.pieces.at(position_); }

  const ChordWays& ways_;
  TrainCourse course_;
  TrainProgress progress_;
  TrainerSettings settings_;
  std::ostream& out_;
  TargetPicker picker_;
  TypedTextRecorder typed_;

  Target target_;
  std::deque<Target> ahead_;  // drawn already, shown after the target
  std::size_t position_ = 0;
  std::int64_t packets_ = 0;
  std::int64_t attempt_start_ = 0;  // the packet count when the chord being waited for was due
  bool hint_shown_ = false;
  bool latch_on_ = false;
  std::string message_;  // what the learner did last
  SessionFigures figures_;
};

}  // namespace plectrel
