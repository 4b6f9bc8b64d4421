#pragma once
// Child processes for tests that die with the test program.

#include <sys/types.h>

#include <string>
#include <vector>

namespace clickory::testing {

// Runs args (looked up on PATH) in a child with its output discarded, killed when the test
// program dies; it joins process group `group`, or leads a new one when `group` is 0.
// `keep_fd` stays open in the child.
pid_t spawn(const std::vector<std::string>& args, pid_t group, int keep_fd = -1);

}  // namespace clickory::testing
