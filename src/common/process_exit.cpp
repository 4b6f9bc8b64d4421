#include "common/process_exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace clickory {

void exit_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::quick_exit(code);
}

}  // namespace clickory
