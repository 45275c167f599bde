/*
 * Plays script steps into a list of runs, each a keyboard state and the number of packets that
 * report it. A Player holds the current state: some steps change it, and send() records packets of
 * whatever it is at that moment. build_timeline feeds it the steps in order and notes a fault for
 * a step that cannot be played. The state left at the end becomes final_state, which a session
 * goes on reporting after the runs.
 */
#include "sim/timeline.hpp"

#include <string>
#include <type_traits>

namespace plectrel::sim {

long long Timeline::packet_count() const {
  long long total = 0;
  for (const auto& run : runs) total += run.count;
  return total;
}

namespace {

// Builds the timeline step by step, keeping the keyboard's current state.
class Player {
 public:
  void send(int count) {
    if (count <= 0) return;
    // Packets of an unchanged state extend the last run: a press followed by hold 5 makes one run
    // of 6, not two runs.
    if (!timeline_.runs.empty() && timeline_.runs.back().state == state_) {
      timeline_.runs.back().count += count;
    } else {
      timeline_.runs.push_back({state_, count});
    }
  }
  void set_buttons(ChordCode code) { state_.code = code; }

  // The chord down for `packets`, then all buttons up for one packet.
  void tap(ChordCode code, int packets) {
    set_buttons(code);
    send(packets);
    set_buttons(0);
    // This packet keeps equal taps apart. Typing "aa" gives 3 packets down, 1 up, 3 down, 1 up;
    // without it, the two taps would merge into one long press.
    send(1);
  }

  void play(const PressStep& step) {
    set_buttons(step.code);
    send(1);
  }
  void play(const ReleaseStep&) {
    set_buttons(0);
    send(1);
  }
  void play(const HoldStep& step) { send(step.packets); }
  void play(const ChordStep& step) { tap(step.code, step.packets); }
  void play(const RepeatStep& step) {
    tap(step.code, kDefaultChordPackets);
    // The tap has just released the buttons, so the gap is sent with none down and joins the tap's
    // last packet in one run.
    send(kRepeatGapPackets);
    tap(step.code, kHoldPacketsBeforeFirstRepeat + step.repeats);
  }
  // Sends no packet, as with tilt: the change shows in the packets of later steps, or in
  // final_state when none follow.
  void play(const MouseStep& step) { state_.mouse = step.mode; }
  void play(const TiltStep& step) {
    state_.tx = step.tx;
    state_.ty = step.ty;
  }
  void play(const WaitStep& step) {
    // Unlike hold, wait first lets go of any buttons that a press left down.
    set_buttons(0);
    send(step.packets);
  }

  Timeline finish() {
    timeline_.final_state = state_;
    // Moves the timeline out, so a Player can be finished only once.
    return std::move(timeline_);
  }

 private:
  DeviceState state_;
  Timeline timeline_;
};

std::string shown_character(char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\b':
      return "\\b";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  // The cast keeps bytes from 0x80 up positive; a negative value would index outside `digits`.
  // Byte 0xE9 is shown as \xe9.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, c);
  static const char digits[] = "0123456789abcdef";
  return std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
}

// Each character as a tap of its chord.
Status type_text(const std::string& text, const CharacterChordFinder& find_chord, Player& player) {
  if (!find_chord) return Error{"type needs a keymap: name one with -f"};
  for (char c : text) {
    auto code = find_chord(c);
    // Stops at the first character without a chord. The taps before it stay in the player, so the
    // timeline then holds part of the text.
    if (!code) return Error{"cannot type \"" + shown_character(c) + "\": " + code.error().message};
    player.tap(code.value(), kDefaultChordPackets);
  }
  return ok_status();
}

}  // namespace

Result<Timeline> build_timeline(const Script& script, const CharacterChordFinder& find_chord) {
  std::vector<ScriptFault> faults;
  Timeline timeline = build_timeline(script, find_chord, faults);
  if (faults.empty()) return timeline;
  // Reports only the first fault; the other overload gives them all.
  return Error{"line " + std::to_string(faults.front().line) + ": " + faults.front().message};
}

Timeline build_timeline(const Script& script, const CharacterChordFinder& find_chord,
                        std::vector<ScriptFault>& faults) {
  Player player;
  for (const ScriptStep& step : script) {
    const Status played = std::visit(
        [&](const auto& action) -> Status {
          // Type steps are handled apart because they need the finder and can fail. The test must
          // be constexpr, since Player has no play() for TypeStep; a new kind of step without one
          // will not compile.
          if constexpr (std::is_same_v<std::decay_t<decltype(action)>, TypeStep>) {
            return type_text(action.text, find_chord, player);
          } else {
            player.play(action);
            return ok_status();
          }
        },
        step.action);
    // Appends to `faults`, which may already hold the reading faults, and goes on with the next
    // step. The timeline is complete only if the list is empty at the end.
    if (!played) faults.push_back({step.line, played.error().message});
  }
  return player.finish();
}

}  // namespace plectrel::sim
