/*
 * Turns a script into packets with the simulator and feeds them to the driver, both as child
 * processes run to their end under one keymap. play returns the recorded bytes and replay writes
 * such bytes back to disk, so a test can chain the two. The free functions poll for what a live
 * program creates, or build and pick out the event lines of a trace.
 */
#include "sim_session.hpp"

#include <filesystem>
#include <sstream>

namespace plectrel::testing {

Launch launch_into_files(const std::string& program, const std::vector<std::string>& args,
                         const TempDir& dir, const std::string& name) {
  Launch launch = launch_of(program, args);
  launch.stdout_path = dir.file(name + ".out");
  launch.stderr_path = dir.file(name + ".err");
  return launch;
}

bool wait_for_terminal_link(const std::string& path) {
  // With an error code, a link that does not exist yet gives an empty path instead of an
  // exception, so the polling simply goes on.
  std::error_code error;
  return wait_until(
      [&] { return std::filesystem::read_symlink(path, error).string().starts_with("/dev/pts/"); },
      kPatience);
}

bool wait_for_file_size(const std::string& path, std::size_t size) {
  std::error_code error;
  // On failure file_size returns the largest value there is, which would pass the size test;
  // error, set by that call, has to be checked after it.
  return wait_until([&] { return std::filesystem::file_size(path, error) >= size && !error; },
                    kPatience);
}

std::vector<std::string> trace_lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    for (const char* kind : {"chord ", "key ", "mouse "}) {
      if (line.rfind(kind, 0) == 0) lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> typed(const std::string& chord, const std::string& key) {
  return {"chord " + chord, "key down " + key, "key up " + key};
}

std::vector<std::string> typed_with_shift(const std::string& chord, const std::string& key) {
  return {"chord " + chord, "key down 0x10 0x2a", "key down " + key, "key up " + key,
          "key up 0x10 0x2a"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string SimSession::script_file(const std::string& script) const {
  return dir_.write("script-" + std::to_string(plays_) + ".sim", script);
}

std::string SimSession::play(const std::string& script) {
  // Counted before the names are made, because script_file reads plays_ too: the first play uses
  // script-1.sim and stream-1.bin.
  ++plays_;
  const std::string stream = dir_.file("stream-" + std::to_string(plays_) + ".bin");
  const Finished sim = run_to_end(PLECTREL_SIM_EXECUTABLE,
                                  {"-f", keymap_, "--out", stream, "--fast", script_file(script)});
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(sim.err, "");
  return read_file(stream);
}

Finished SimSession::replay(const std::string& stream, const std::string& output_kind) {
  const std::string path = dir_.write("replayed.bin", stream);
  return run_to_end(PLECTREL_EXECUTABLE,
                    {"-f", keymap_, "--replay", path, "--output", output_kind});
}

}  // namespace plectrel::testing
