#pragma once
// Ending the process from the main thread while detached threads may still run.

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace clickory {

// Flushes the console streams and ends the process with `code` without running static
// destructors, which detached capture threads could still be using.
[[noreturn]] inline void exit_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::quick_exit(code);
}

}  // namespace clickory
