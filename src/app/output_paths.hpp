#pragma once
// Files the driver writes (--record, --chart, --chart-compact, --tape, the trainer's progress)
// must not be a file it reads: a keymap (the named ones, and the default keymap, which stands in
// when none of them opens), the serial port or the replay. A slip of the shell's completion would
// otherwise overwrite the user's keymap, or write into the device's line.
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace plectrel {

// A file the driver would write, and the option that names it.
struct OutputFile {
  std::string option;  // "--chart"; for a file no option names, what it is
  std::string path;
};

// A file the driver reads, with what it is ("the keymap", "the default keymap", "the port").
struct InputFile {
  std::string what;
  std::string path;
};

// The files the command line names to be written ("-", standard output, is none).
std::vector<OutputFile> output_files(const CommandLine& line);

// Every file the command line makes the driver read or open as the device: the keymaps named,
// the default keymap, the ports (those named, else `default_ports`) and the replay.
std::vector<InputFile> input_files(const CommandLine& line, const std::string& default_keymap_path,
                                   const std::vector<std::string>& default_ports);

// One problem line for each output that is one of the inputs. Files are compared by identity
// (device and inode), so a second name (a symbolic or hard link, "./k.ini") is caught too.
std::vector<std::string> outputs_that_are_inputs(const std::vector<OutputFile>& outputs,
                                                 const std::vector<InputFile>& inputs);

}  // namespace plectrel
