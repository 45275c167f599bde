#include "processes.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace plectrel::testing {
namespace {

constexpr std::chrono::milliseconds kLookInterval{10};

}  // namespace

Child::Child(const std::string& program, const std::vector<std::string>& args, const TempDir& dir,
             const std::string& name, const std::string& input_path)
    : out_path_(dir.file(name + ".out")), err_path_(dir.file(name + ".err")) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int failed = posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
}

Child::~Child() {
  if (status_) return;
  kill(pid_, SIGKILL);
  int ignored = 0;
  waitpid(pid_, &ignored, 0);
}

Finished Child::wait_for_exit() {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  while (!status_ && std::chrono::steady_clock::now() < give_up) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    } else {
      std::this_thread::sleep_for(kLookInterval);
    }
  }
  return collect();
}

Finished Child::stop_with(int signal_number) {
  if (!status_) kill(pid_, signal_number);
  return wait_for_exit();
}

Finished Child::collect() {
  return {status_.value_or(-1), file_contents(out_path_), file_contents(err_path_)};
}

Finished run_to_end(const std::string& program, const std::vector<std::string>& args,
                    const TempDir& dir, const std::string& input_path) {
  Child child(program, args, dir, "run", input_path);
  return child.wait_for_exit();
}

bool wait_for_terminal_link(const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  std::error_code error;
  while (std::filesystem::read_symlink(path, error).string().rfind("/dev/pts/", 0) != 0) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(kLookInterval);
  }
  return true;
}

bool wait_for_file_size(const std::string& path, std::size_t size) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  std::error_code error;
  while (std::filesystem::file_size(path, error) < size || error) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(kLookInterval);
  }
  return true;
}

std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace plectrel::testing
