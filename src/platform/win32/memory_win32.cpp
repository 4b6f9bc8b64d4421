#include "platform/memory.h"

namespace clickory::platform {

// The Windows heap returns large blocks to the system by itself.
void return_large_blocks_promptly() {}

}  // namespace clickory::platform
