#pragma once
// A desktop session from start to end: choose the target window, bring it to the
// front, then follow it with an input hook until the next session takes over.

namespace clickory::modes {

// Runs one whole desktop session on the calling thread (a background thread of the
// front end); returns once the session's listeners have been stopped. Never throws.
void start_desktop_mode();

}  // namespace clickory::modes
