#include "common/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace clickory {

void exit_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#ifdef _WIN32
  // The mingw runtime has no quick_exit; with no quick-exit handlers registered, _Exit
  // ends the process the same way.
  std::_Exit(code);
#else
  std::quick_exit(code);
#endif
}

}  // namespace clickory
