#pragma once
// Child processes for tests that die with the test program.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace clickory::testing {

// Whether this system has the forked children the functions below need (Windows: no; the
// cases that need them skip there).
bool child_processes_available();

// Runs args (looked up on PATH) in a child with its output discarded, killed when the test
// program dies; it joins process group `group`, or leads a new one when `group` is 0.
// `keep_fd` stays open in the child.
pid_t spawn(const std::vector<std::string>& args, pid_t group, int keep_fd = -1);

// Runs `body` in a forked child and gives its exit code, or 128 + the signal that ended it.
int run_in_child(const std::function<int()>& body);

// In a child: files it writes stop at `bytes`, and a write past that fails as it does on a
// full disk instead of ending the process.
void limit_file_size(std::uint64_t bytes);

// In a child run as root: gives up root for the user "nobody", so that folder permissions
// apply (tests run as root in CI). False when that fails.
bool drop_root();

}  // namespace clickory::testing
