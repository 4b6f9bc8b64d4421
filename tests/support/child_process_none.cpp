#include "support/child_process.h"

#include <stdexcept>

namespace clickory::testing {

// Windows has no fork: the cases that need a child of their own ask first and skip.
bool child_processes_available() { return false; }

namespace {
[[noreturn]] void unavailable() { throw std::logic_error("no child processes on this system"); }
}  // namespace

pid_t spawn(const std::vector<std::string>&, pid_t, int) { unavailable(); }
int run_in_child(const std::function<int()>&) { unavailable(); }
void limit_file_size(std::uint64_t) { unavailable(); }
bool drop_root() { unavailable(); }

}  // namespace clickory::testing
