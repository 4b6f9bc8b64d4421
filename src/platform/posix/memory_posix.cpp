#include "platform/memory.h"

#include <malloc.h>

namespace clickory::platform {

void return_large_blocks_promptly() {
  // glibc raises its mmap threshold after every large free, so later pictures land in the
  // per-thread heaps and stay resident; a fixed threshold keeps them in their own mappings.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace clickory::platform
