#pragma once
// A Wine prefix of its own for the test run, made for running without a display: the null
// graphics driver (message boxes and low-level hooks work, nothing is drawn), no pointer
// acceleration (relative motion arrives unchanged), and COM1 to COM3 and COM12 mapped to links
// in the prefix's folder, which each test points at a pseudo-terminal or at nothing. A test that
// needs the notification area runs its sessions on a virtual X display (XvfbDisplay) instead.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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

  // From the next session on, Wine draws on the X display `display` (":N"), its desktop in a
  // window of 1024x768 there: explorer's taskbar with the notification area, which the null
  // driver has not. Empty: back to no display and the null driver.
  void use_display(const std::string& display) {
    end_session();
    const auto settings = folder_ / "display.reg";
    std::ofstream reg(settings);
    reg << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n\"Graphics\"=\""
        << (display.empty() ? "null" : "x11") << "\"\n\n"
        << "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n\"Desktop\"="
        << (display.empty() ? "-" : "\"Default\"") << "\n\n"
        << "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n\"Default\"=\"1024x768\"\n";
    reg.close();
    // Written in a session of the settings before, which the display change must not disturb.
    run_wine({"reg", "import", settings.string()});
    end_session();
    std::erase_if(environment_, [](const std::string& e) { return e.starts_with("DISPLAY="); });
    if (!display.empty()) environment_.push_back("DISPLAY=" + display);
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

// A virtual X display of its own (Xvfb) for as long as the object lives.
class XvfbDisplay {
 public:
  explicit XvfbDisplay(const std::filesystem::path& folder)
      : number_file_((folder / "xvfb.out").string()), server_(launch(folder)) {
    // Xvfb picks a free display and writes its number once it takes clients.
    wait_until(
        [this] {
          const std::string number = read_number();
          if (number.empty() || number.back() != '\n') return false;
          name_ = ":" + number.substr(0, number.size() - 1);
          return true;
        },
        std::chrono::seconds(30));
  }

  // ":N", empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  Launch launch(const std::filesystem::path& folder) const {
    Launch launch;
    launch.argv = {PLECTREL_XVFB, "-displayfd",  "1",         "-screen",
                   "0",           "1024x768x24", "-nolisten", "tcp"};
    launch.stdout_path = number_file_;
    launch.stderr_path = (folder / "xvfb.err").string();
    return launch;
  }

  std::string read_number() const {
    std::ifstream in(number_file_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string number_file_;
  ChildProcess server_;
  std::string name_;
};

}  // namespace plectrel::testing
