#include "platform/process_exit.h"

#include <cstdio>
#include <iostream>

#include "platform/process_end.h"

namespace clickory {

void exit_process(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  platform::end_process_now(code);
}

}  // namespace clickory
