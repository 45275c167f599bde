#pragma once
// The guest's own system, for a program that runs as /init of a small initramfs on a real Linux
// kernel: the file systems and modules nothing else sets up, its lines on the console, and the
// power-off at the end. The VM test's guest and the VM latency benchmark's guest share it.
#include <functional>
#include <string>

namespace plectrel::vm {

// A step of the guest that went wrong, for the console's "GUEST FAIL ..." line.
struct Failure {
  std::string what;
};

// One line for the host, which reads the console: "GUEST <line>".
void say(const std::string& line);

// Throws a Failure "<what>: <errno text>" unless `ok`.
void check(bool ok, const std::string& what);

// The text of a file, without its trailing newlines; empty when it cannot be read.
std::string read_text(const std::string& path);

// /proc, /sys, /dev (devtmpfs), /dev/pts and /tmp, as a booted system has them.
void mount_filesystems();

// Loads /lib/modules/<name>.ko (uncompressed: the kernel gets no decompressor from us); a module
// loaded already is fine.
void load_module(const std::string& name);

// Runs `work` as /init does: "GUEST DONE" or "GUEST FAIL ..." on the console, then the disks
// synced and, as process 1, the machine powered off. Returns main's status.
int run_as_init(const std::function<void()>& work);

}  // namespace plectrel::vm
