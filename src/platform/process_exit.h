#pragma once
// The one way the program ends its process.

namespace clickory {

// Flushes standard output and error, then ends the process with `code` without running
// static destructors: detached listener and shot threads may still be using process-wide
// state, and tearing it down under them would crash or hang the exit.
[[noreturn]] void exit_process(int code);

}  // namespace clickory
