#include "platform/process_end.h"

#include <cstdlib>

namespace clickory::platform {

void end_process_now(int code) { std::quick_exit(code); }

}  // namespace clickory::platform
