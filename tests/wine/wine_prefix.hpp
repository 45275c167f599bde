#pragma once
// A Wine prefix of its own for the test run, made for running without a display: the null
// graphics driver (message boxes and low-level hooks work, nothing is drawn), no pointer
// acceleration (relative motion arrives unchanged), and COM1 to COM3 and COM12 mapped to links
// in the prefix's folder, which each test points at a pseudo-terminal or at nothing.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.hpp"

extern char** environ;

namespace plectrel::testing {

class WinePrefix {
 public:
  // The COM ports the prefix has: the three the driver searches, and one past COM9, which opens
  // only by its device path.
  static constexpr int kPorts[] = {1, 2, 3, 12};

  // Creates the prefix under `folder` (which must exist); takes a while.
  explicit WinePrefix(const std::filesystem::path& folder)
      : folder_(folder), prefix_(folder / "prefix") {
    for (char** var = environ; *var != nullptr; ++var) {
      const std::string entry = *var;
      // No display: the test must behave the same with and without one.
      if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
          entry.starts_with("WINE") || entry.starts_with("LANG=") || entry.starts_with("LC_")) {
        continue;
      }
      environment_.push_back(entry);
    }
    // Wine reads the command line and file names in the locale's character set: UTF-8, so that
    // a test can name a file in any script.
    environment_.push_back("LANG=C.UTF-8");
    environment_.push_back("WINEPREFIX=" + prefix_.string());
    environment_.push_back("WINEDEBUG=-all");
    // Without Mono and Gecko: nothing here needs them, and their installers want a display.
    environment_.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    for (const int port : kPorts) point_port(port, "");
    run_wine({"wineboot", "--init"});
    run_wine({"reg", "import", write_registry().string()});
    end_session();  // the mount manager reads the port mapping when the next session starts
  }
  // A destructor that throws ends the program; one that cannot stop the Wine server says so.
  ~WinePrefix() {
    try {
      end_session();
    } catch (const std::exception& error) {
      std::cerr << "cannot end the Wine session: " << error.what() << "\n";
    }
  }
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  const std::vector<std::string>& environment() const { return environment_; }
  std::filesystem::path drive_c() const { return prefix_ / "drive_c"; }

  // Points COMn at `target` (a pseudo-terminal's path), or at nothing when `target` is empty.
  void point_port(int port, const std::string& target) const {
    const auto link = port_link(port);
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    std::filesystem::create_symlink(target.empty() ? (folder_ / "nothing").string() : target, link);
  }

  // The arguments run by wine (a Windows program and its arguments).
  Launch wine_launch(const std::vector<std::string>& args, const std::string& directory,
                     const std::string& output_stem) const {
    Launch launch;
    launch.argv.push_back(PLECTREL_WINE);
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.environment = environment_;
    launch.directory = directory;
    launch.stdout_path = output_stem + ".out";
    launch.stderr_path = output_stem + ".err";
    return launch;
  }

  // Ends every Windows program of the prefix and the wineserver, so that the next test starts
  // with a fresh desktop (key states such as NumLock included).
  void end_session() const {
    run({PLECTREL_WINESERVER, "-k"});
    run({PLECTREL_WINESERVER, "-w"});
  }

 private:
  std::filesystem::path port_link(int port) const {
    return folder_ / ("com" + std::to_string(port));
  }

  std::filesystem::path write_registry() const {
    const auto path = folder_ / "settings.reg";
    std::ofstream reg(path);
    reg << "REGEDIT4\n\n"
        << "[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n\"Graphics\"=\"null\"\n\n"
        << "[HKEY_CURRENT_USER\\Control Panel\\Mouse]\n\"MouseSpeed\"=\"0\"\n\n"
        << "[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n";
    for (const int port : kPorts) {
      reg << "\"COM" << port << "\"=\"" << port_link(port).string() << "\"\n";
    }
    return path;
  }

  void run_wine(const std::vector<std::string>& args) const {
    ChildProcess child(wine_launch(args, folder_.string(), (folder_ / "setup").string()));
    const auto status = child.wait_for_exit(std::chrono::minutes(3));
    if (status != 0) {
      throw std::runtime_error("wine " + args.front() + " failed, see " +
                               (folder_ / "setup.err").string());
    }
  }

  void run(const std::vector<std::string>& argv) const {
    Launch launch;
    launch.argv = argv;
    launch.environment = environment_;
    launch.directory = folder_.string();
    launch.stdout_path = launch.stderr_path = "/dev/null";
    ChildProcess child(launch);
    child.wait_for_exit(std::chrono::minutes(1));
  }

  std::filesystem::path folder_;
  std::filesystem::path prefix_;
  std::vector<std::string> environment_;
};

}  // namespace plectrel::testing
