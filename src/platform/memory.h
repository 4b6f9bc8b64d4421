#pragma once
// How the process's heap gives memory back.

namespace clickory::platform {

// Makes large freed blocks (whole decoded pictures) go back to the system at once instead of
// staying in the heap of the thread that freed them, and keeps the number of per-thread heaps
// small, so that what a burst of decoding threads leaves behind does not grow with the
// number of cores. Process-wide; harmless to repeat; best called before such threads start.
void return_large_blocks_promptly();

// Hands the free parts of the heap back to the system, after a burst of work that freed much.
void return_free_memory();

}  // namespace clickory::platform
