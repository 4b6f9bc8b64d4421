#pragma once
// How the process's heap gives memory back.

namespace clickory::platform {

// Makes large freed blocks (whole decoded pictures) go back to the system at once instead of
// staying in the heap of the thread that freed them. Process-wide; harmless to repeat.
void return_large_blocks_promptly();

}  // namespace clickory::platform
