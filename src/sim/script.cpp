/*
 * Turns script text into steps, one line at a time. read_script strips a line's ending, comment
 * and outer blanks and passes the remainder to parse_step, which looks up the first word in the
 * step_syntax table and gives that entry's parser the remaining text, both split into words and
 * whole. A line that is not blank yields either one step or one fault, with its line number, so a
 * bad line does not stop the reading of later ones. parse_script is the stricter way in: it hands
 * out the steps only when no line had a fault.
 */
#include "sim/script.hpp"

#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "keymap/chord_notation.hpp"

namespace plectrel::sim {
namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a signed char holds for bytes from 0x80 up. lower_case does the same.
std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// A chord in the keymap's notation, read by the keymap's own reader; a script may write the
// letters in either case, as a keymap may.
Result<ChordCode> parse_chord(std::string_view thumb_field, std::string_view finger_field) {
  // Only the reader sees the upper-case copy; the messages below quote the field as the user wrote
  // it.
  const std::string thumbs_upper = upper_case(thumb_field);
  const ReadField thumbs = read_thumb_field(thumbs_upper);
  // Tested before the general fault check, which would also catch this case but with a less
  // precise message.
  if (thumbs.fault == ChordFieldFault::RepeatedThumbKeyword) {
    return Error{std::string(thumbs.piece) + " is named twice in \"" + std::string(thumb_field) +
                 "\""};
  }
  if (thumbs.fault) {
    return Error{"\"" + std::string(thumb_field) +
                 "\" is not a thumb field (0, or SHIFT, NUM, FUNC, CTRL, ALT joined by +)"};
  }
  const std::string fingers_upper = upper_case(finger_field);
  const ReadField fingers = read_finger_field(fingers_upper);
  if (fingers.fault) {
    return Error{"\"" + std::string(finger_field) +
                 "\" is not a finger field (four characters of 0, L, M, R)"};
  }
  // When neither field names a button the code is 0. A press step accepts that, while
  // parse_tapped_chord refuses it.
  return thumbs.bits | fingers.bits;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The line without its comment; a "#" inside a quoted text is part of the text.
std::string_view without_comment(std::string_view line) {
  // In type "a#b" # note, the first # lies between quotes and stays, and the second cuts the line.
  // If the closing quote is missing, a later # stays in the text, and parse_quoted_text then
  // reports the missing quote.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      ++i;  // the escaped character cannot end the text
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && line[i] == '#') {
      return line.substr(0, i);
    }
  }
  return line;
}

// Returns a view into the caller's text, not a copy, so that text must outlive the result. Text
// made only of blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The words are views into `text`. A run of blanks counts as one separator, so no word is empty,
// and an empty text gives no words.
std::vector<std::string_view> split_at_blanks(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_blank(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !is_blank(text[end])) ++end;
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::optional<int> parse_integer(std::string_view word) {
  int value = 0;
  const char* end = word.data() + word.size();
  auto [stop, problem] = std::from_chars(word.data(), end, value);
  // std::from_chars stops at the first character it cannot use, so "12x" converts but leaves
  // `stop` short of `end` and is refused. An empty word, a leading + and a number too large for
  // int fail as well.
  if (problem != std::errc() || stop != end) return std::nullopt;
  return value;
}

Result<int> parse_packet_count(std::string_view word) {
  auto count = parse_integer(word);
  // Both limits are allowed. Zero is refused, so a count that is written out always stands for at
  // least one packet or repeat.
  if (!count || *count < 1 || *count > kMaxStepPackets) {
    return Error{"\"" + std::string(word) + "\" is not a count from 1 to " +
                 std::to_string(kMaxStepPackets)};
  }
  return *count;
}

Result<int> parse_tilt_value(std::string_view word) {
  auto value = parse_integer(word);
  // The range is not symmetric: -255 and 256 are accepted, -256 is not.
  if (!value || *value < -255 || *value > 256) {
    return Error{"\"" + std::string(word) + "\" is not a tilt value from -255 to 256"};
  }
  return *value;
}

// A chord that is pressed and released must hold at least one button.
Result<ChordCode> parse_tapped_chord(std::string_view thumbs, std::string_view fingers) {
  auto code = parse_chord(thumbs, fingers);
  // Testing `code` first keeps value() from being called on an error, and lets a misspelt field
  // keep its own message.
  if (code && code.value() == 0) return Error{"a chord needs at least one button down"};
  return code;
}

// The quoted text of a type step, escapes resolved.
Result<std::string> parse_quoted_text(std::string_view argument) {
  // Reads the whole argument rather than its words, because splitting would lose the exact blanks
  // inside the quotes.
  if (argument.empty() || argument.front() != '"') {
    return Error{"type takes one text in double quotes, as in type \"hello\""};
  }
  std::string text;
  for (std::size_t i = 1; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c == '"') {
      // Only blanks may follow the closing quote, so type "a" "b" is a fault. The empty text "" is
      // accepted and makes a step that types nothing.
      if (!trimmed(argument.substr(i + 1)).empty()) {
        return Error{"type takes one text in double quotes; something follows it"};
      }
      return text;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash at the very end has nothing to escape; leaving the loop reports the missing
    // closing quote. The text "ab\" ends there too, since its last quote is escaped.
    if (++i == argument.size()) break;
    switch (argument[i]) {
      case '"':
      case '\\':
        text += argument[i];
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'b':
        text += '\b';
        break;
      default:
        return Error{std::string("unknown escape \\") + argument[i] +
                     " (use \\\" \\\\ \\n \\t \\b)"};
    }
  }
  return Error{"the text has no closing double quote"};
}

// Turns a step's words into its action; `argument` is the text after the step's name.
struct StepSyntax {
  std::string usage;
  // Gets the argument both split at blanks and whole; only type uses the whole one. Returning an
  // Error with an empty message makes parse_step answer with `usage`.
  std::function<Result<StepAction>(const std::vector<std::string_view>&, std::string_view)> parse;
};

// Passes a failed parse on unchanged and calls `make` only with a good value. Callers must name T,
// as in as_action<int>, because it cannot be deduced from a lambda passed for a std::function.
template <class T>
Result<StepAction> as_action(Result<T> parsed, const std::function<StepAction(T)>& make) {
  if (!parsed) return parsed.error();
  return make(parsed.value());
}

// Built on the first call and then shared. The names must be in lower case, since parse_step looks
// them up that way. A new step needs an entry here, and step_names then lists it in the
// unknown-step message.
const std::map<std::string, StepSyntax>& step_syntax() {
  using Words = std::vector<std::string_view>;
  static const std::map<std::string, StepSyntax> steps = {
      {"press",
       {"press THUMB FINGERS",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          // A wrong number of words gives the empty error, which becomes the usage line. Wrong
          // words in the right number get the message of their own parser.
          if (w.size() != 2) return Error{};
          return as_action<ChordCode>(parse_chord(w[0], w[1]),
                                      [](ChordCode c) { return PressStep{c}; });
        }}},
      {"release",
       {"release",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (!w.empty()) return Error{};
          return StepAction{ReleaseStep{}};
        }}},
      {"hold",
       {"hold N",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (w.size() != 1) return Error{};
          return as_action<int>(parse_packet_count(w[0]), [](int n) { return HoldStep{n}; });
        }}},
      {"chord",
       {"chord THUMB FINGERS [N]",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (w.size() != 2 && w.size() != 3) return Error{};
          auto code = parse_tapped_chord(w[0], w[1]);
          if (!code) return code.error();
          // Without N the chord stays down for kDefaultChordPackets, so chord 0 L000 is the same
          // as chord 0 L000 3.
          if (w.size() == 2) return StepAction{ChordStep{code.value(), kDefaultChordPackets}};
          // Capturing `code` by reference is sound because as_action calls the lambda before it
          // returns and does not keep it.
          return as_action<int>(parse_packet_count(w[2]), [&](int n) {
            return ChordStep{code.value(), n};
          });
        }}},
      {"repeat",
       {"repeat THUMB FINGERS N",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (w.size() != 3) return Error{};
          auto code = parse_tapped_chord(w[0], w[1]);
          if (!code) return code.error();
          return as_action<int>(parse_packet_count(w[2]), [&](int n) {
            return RepeatStep{code.value(), n};
          });
        }}},
      {"type",
       {"type \"TEXT\"",
        [](const Words&, std::string_view argument) -> Result<StepAction> {
          return as_action<std::string>(parse_quoted_text(argument),
                                        [](std::string t) { return TypeStep{std::move(t)}; });
        }}},
      {"mouse",
       {"mouse on|off",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (w.size() != 1) return Error{};
          const std::string mode = lower_case(w[0]);
          if (mode == "on") return StepAction{MouseStep{MouseMode::On}};
          if (mode == "off") return StepAction{MouseStep{MouseMode::Off}};
          return Error{};
        }}},
      {"tilt",
       {"tilt X Y",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (w.size() != 2) return Error{};
          auto tx = parse_tilt_value(w[0]);
          // X is checked first, so when both values are wrong only X is reported.
          if (!tx) return tx.error();
          return as_action<int>(parse_tilt_value(w[1]), [&](int ty) {
            return TiltStep{tx.value(), ty};
          });
        }}},
      {"wait",
       {"wait N",
        [](const Words& w, std::string_view) -> Result<StepAction> {
          if (w.size() != 1) return Error{};
          return as_action<int>(parse_packet_count(w[0]), [](int n) { return WaitStep{n}; });
        }}},
  };
  return steps;
}

std::string step_names() {
  std::string names;
  // std::map iterates in key order, so the names come out alphabetically: chord, hold, mouse and
  // so on.
  for (const auto& [name, syntax] : step_syntax()) names += (names.empty() ? "" : ", ") + name;
  return names;
}

// The step on one line (comment and blanks already removed, not empty).
Result<StepAction> parse_step(std::string_view text) {
  // The name runs to the first blank, whatever it contains: type"x" without a space is an unknown
  // step, not a type step. Leading blanks must already be gone, or the name would be empty.
  std::size_t name_end = 0;
  while (name_end < text.size() && !is_blank(text[name_end])) ++name_end;
  const std::string name = lower_case(text.substr(0, name_end));
  const auto step = step_syntax().find(name);
  if (step == step_syntax().end()) {
    return Error{"unknown step \"" + std::string(text.substr(0, name_end)) + "\" (steps are " +
                 step_names() + ")"};
  }
  const std::string_view argument = trimmed(text.substr(name_end));
  auto action = step->second.parse(split_at_blanks(argument), argument);
  // A parser that has nothing more precise to say reports an empty message: the usage then.
  if (!action && action.error().message.empty()) return Error{"usage: " + step->second.usage};
  return action;
}

}  // namespace

ScriptReading read_script(std::istream& in) {
  ScriptReading reading;
  std::string line;
  // Every line is counted, blank and comment lines included, because `continue` still runs the
  // increment. The numbers therefore match those in a text editor.
  for (int number = 1; std::getline(in, line); ++number) {
    // std::getline leaves the \r of a CRLF ending in place, and is_blank does not count it as a
    // blank. Left there, it would make "release\r" an unknown step.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view text = trimmed(without_comment(line));
    if (text.empty()) continue;
    auto action = parse_step(text);
    if (!action) {
      reading.faults.push_back({number, action.error().message});
      continue;
    }
    reading.steps.push_back({number, std::move(action.value())});
  }
  return reading;
}

Result<Script> parse_script(std::istream& in) {
  ScriptReading reading = read_script(in);
  // `steps` is a member of a local, which a return does not move by itself; without std::move the
  // whole script would be copied.
  if (reading.faults.empty()) return std::move(reading.steps);
  std::string message;
  for (const ScriptFault& fault : reading.faults) {
    if (!message.empty()) message += "\n";
    message += "line " + std::to_string(fault.line) + ": " + fault.message;
  }
  return Error{message};
}

}  // namespace plectrel::sim
