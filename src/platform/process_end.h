#pragma once
// Ending the process at once: no static destructors, no library or module clean-up.

namespace clickory::platform {

// Ends the process with `code` straight away. Buffered output must be flushed before.
[[noreturn]] void end_process_now(int code);

}  // namespace clickory::platform
