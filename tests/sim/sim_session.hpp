#pragma once
// What the simulator's tests share: a scratch directory with a keymap, plectrel-sim playing a
// script into a file, and the real driver replaying it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace plectrel::testing {

// `program` with `args`, its output into files of `dir` named after `name` (a program that
// writes much while the test waits for something else never waits for the test).
Launch launch_into_files(const std::string& program, const std::vector<std::string>& args,
                         const TempDir& dir, const std::string& name);

// Waits until `path` is a symbolic link to a pseudo-terminal; false when patience ran out.
bool wait_for_terminal_link(const std::string& path);

// Waits until the file at `path` holds at least `size` bytes; false when patience ran out.
bool wait_for_file_size(const std::string& path, std::size_t size);

// The trace's event lines ("chord ...", "key ...", "mouse ...") among everything printed.
std::vector<std::string> trace_lines(const std::string& output);

// The events of a tap that types a plain key, and one typed with Shift held.
std::vector<std::string> typed(const std::string& chord, const std::string& key);
std::vector<std::string> typed_with_shift(const std::string& chord, const std::string& key);

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

class SimSession : public ::testing::Test {
 protected:
  // The keymap of these tests: h e l o on single buttons, "!" on R00R.
  static constexpr const char* kKeymap =
      "0 00M0 = \"h\"\n0 L000 = \"e\"\n0 000M = \"l\"\n0 0L00 = \"o\"\n0 R00R = \"!\"\n";

  // Plays `script` into a file with --fast and returns its bytes; the play must succeed.
  std::string play(const std::string& script);

  // The driver's output for a replay of `stream`.
  Finished replay(const std::string& stream, const std::string& output_kind = "trace");

  std::string script_file(const std::string& script) const;

  TempDir dir_;
  const std::string keymap_ = dir_.write("keymap.ini", kKeymap);
  int plays_ = 0;
};

}  // namespace plectrel::testing
