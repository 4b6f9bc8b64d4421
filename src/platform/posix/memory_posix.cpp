#include <malloc.h>

#include "platform/memory.h"

namespace clickory::platform {

void return_large_blocks_promptly() {
  // glibc raises its mmap threshold after every large free, so later pictures land in the
  // per-thread heaps and stay resident; a fixed threshold keeps them in their own mappings.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // glibc gives each new thread a heap of its own, up to eight per core, and each keeps what
  // its thread freed: on a many-core machine a pool of decoders holds several times what it
  // does on two cores. Two heaps serve the UI thread and the decoders without contention
  // worth speaking of, as decoding spends its time outside malloc.
  mallopt(M_ARENA_MAX, 2);
}

void return_free_memory() { malloc_trim(0); }

}  // namespace clickory::platform
