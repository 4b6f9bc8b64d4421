#include "platform/memory.h"

namespace clickory::platform {

// The Windows heap returns large blocks to the system by itself and shares one heap between
// threads.
void return_large_blocks_promptly() {}

// The low-fragmentation heap decommits free pages on its own.
void return_free_memory() {}

}  // namespace clickory::platform
