#pragma once
// The command line: "-f PATH" (repeatable) names keymap files; long options, each one row of the
// option table in command_line.cpp, are taken as "--name value" or "--name=value". A misspelt or
// unknown long option and options that cannot apply together are problems: the program stops
// before it opens anything. Other single-dash arguments and plain words are skipped, consuming
// nothing, with a warning.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "recognizer/driver_settings.hpp"

namespace plectrel {

enum class OutputKind { System, Trace, Text, Chords };

// What the program does; the parser chooses one, and the run starts it.
enum class RunMode {
  Drive,      // find the device and type
  Replay,     // type what a recording of the device holds (--replay)
  Check,      // load the keymaps, report, and stop
  Dump,       // load the keymaps, print the chord table as a keymap, and stop
  Chart,      // load the keymaps, write the chord chart, the card or both, and stop
  Which,      // load the keymaps, show the chords that type a text, and stop
  Train,      // read the device (or a replay) as the trainer, typing nothing
  Stats,      // load the keymaps, report the trainer's progress with them, and stop
  ListPorts,  // list the serial ports present, and stop
  ListKeys,   // list the key names with their codes, and stop
  Reload,     // ask the session's running driver to read its keymaps again (Windows)
  Quit,       // ask the session's running driver to stop, and wait for it (Windows)
  Help,
  Version,
};

// What the driver does when no port shows the device at start: report it and end, or report it
// once and keep looking (a service started before the keyboard is plugged in).
enum class WhenAbsent { Stop, Wait };

// The exit status of a command line that has problems: nothing was started.
inline constexpr int kCommandLineProblemStatus = 2;

struct CommandLine {
  std::vector<std::string> keymap_paths;  // in the order given
  OutputKind output = OutputKind::System;
  RunMode mode = RunMode::Drive;
  std::optional<std::string> replay_path;  // "-" for standard input
  std::optional<std::string> record_path;  // every byte read from the device is appended here
  // --repeat-delay, --repeat-interval, --repeat-window (in packets), --pointer-speed.
  DriverSettings driver_settings;
  std::optional<std::string> tape_path;  // --tape: the chords and what they typed, "-" stdout
  std::vector<std::string> ports;        // replaces the default port list when given
  std::string layout;                    // --layout: keyboard layout of the system output
  UnicodeInput unicode_input = UnicodeInput::None;  // --unicode-input
  std::optional<std::string> chart_path;            // --chart: write the chord chart here, and stop
  std::optional<std::string> card_path;        // --chart-compact: write the one-page card, and stop
  std::optional<std::string> train_text_path;  // --train-text: the trainer drills this text
  std::optional<std::uint32_t> seed;           // --seed: the trainer's choice of targets
  std::optional<std::string> which_text;       // --which: show the chords that type this, and stop
  // --silence-timeout: how long the linked device may send nothing before it counts as gone;
  // zero never.
  std::chrono::milliseconds silence_timeout = kDefaultSilenceTimeout;
  // --wait: what to do when the device is not found at start.
  WhenAbsent when_absent = WhenAbsent::Stop;
  // Unknown options, missing or malformed values, options that cannot go together: each a
  // sentence without the program's name.
  std::vector<std::string> problems;
  // Arguments skipped, each with a sentence saying so.
  std::vector<std::string> warnings;

  // Only the keymaps are loaded: no device, no replay, nothing typed.
  bool loads_only() const;
};

// `args` excludes the program name. The options of the other system are problems; on Windows
// "/?" asks for the help, as it does of every Windows program.
CommandLine parse_command_line(const std::vector<std::string>& args,
                               OperatingSystem system = OperatingSystem::Linux);

// The text --help prints, made from the option table: the options of `system`.
std::string usage_text(OperatingSystem system = OperatingSystem::Linux);

}  // namespace plectrel
