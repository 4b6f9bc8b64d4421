#include "platform/toolkit_connection.h"

namespace clickory::platform {

// Tk on Windows talks to the window system through calls, not a connection that can
// break, so there is nothing to guard or to stop watching.
int guard_toolkit_connection(void*, std::function<void()>) { return -1; }

void stop_watching_toolkit_connection(int) {}

}  // namespace clickory::platform
