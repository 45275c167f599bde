#pragma once
// The keymap file format: one binding per line, "THUMB FINGERS = items". The parser turns each
// valid line into a binding and stores it in the chord table; a faulty line is reported with its
// line number and skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "base/message_sink.hpp"
#include "base/result.hpp"
#include "keymap/chord_code.hpp"
#include "keymap/chord_table.hpp"
#include "keymap/key_name_table.hpp"
#include "keymap/modifier_scan_codes.hpp"
#include "platform/layout_queries.hpp"

namespace plectrel {

// One character of keymap text beyond ASCII (or a byte that is not UTF-8) and how it is typed.
struct TypedCharacter {
  TextUnit unit;
  CharacterTyping typing;
};

// Where --check sends what the parser finds, instead of the start-up messages: it names the
// file and line of each, as editors and CI read them, and looks at the chords each file binds.
class LineReport {
 public:
  virtual ~LineReport() = default;
  virtual void file_started(const std::string& path) = 0;
  virtual void rejected(std::int64_t line_number, const Error& fault) = 0;
  virtual void bound(ChordCode code, std::int64_t line_number) = 0;
};

// Everything a keymap line is parsed against, and where its messages go.
struct KeymapContext {
  ChordTable& table;
  const KeyNameTable& key_names;
  const ModifierScanCodes& modifiers;
  LayoutQueries& layout;  // asked how text is typed and MapVirtualKeyA
  MessageSink messages;
  int rejected_lines = 0;  // lines reported so far
  // When set, every character beyond ASCII in a text item that the layout can type is noted
  // here once, with how, for --check to show.
  std::vector<TypedCharacter>* typed_characters = nullptr;
  LineReport* report = nullptr;  // --check: the faults go here instead of to `messages`
};

// Tells `context` of a rejected line: to its report when it has one, else as a start-up message.
void report_rejected_line(std::int64_t line_number, const Error& fault, KeymapContext& context);

// Parses one line (its line feed, if any, included) and stores its binding. Returns the line's
// chord code when a binding was stored, -1 when the line was ignored or rejected. The line is
// upper-cased in place outside double quotes.
ChordCode parse_keymap_line(std::string& line, std::int64_t line_number, KeymapContext& context);

}  // namespace plectrel
