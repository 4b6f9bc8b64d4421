#pragma once
// A desktop session from start to end: choose the target window, bring it to the
// front, then follow it with an input hook until it is stopped or the next session takes
// over. At most one session listens per process; the front ends read its state here.

#include <functional>
#include <optional>
#include <string>

#include "common/clock.h"
#include "platform/platform.h"

namespace clickory::modes {

// What a front end asks of one start of desktop mode.
struct DesktopModeRequest {
  // The capture folder the session writes into; set only once a window was chosen, so a
  // cancelled start leaves the running session's folder alone. Empty: as it is.
  std::string capture_dir;
  // The front end's window: the chooser opens centred over it.
  std::optional<platform::Rect> centre_over;
  // Called on a session's or a shot's thread whenever desktop_mode_status() changed (a
  // session started, saved a shot, ended). Must not block; front ends post to their loop.
  std::function<void()> on_change;
};

// The session that listens now, as a front end shows it.
struct DesktopModeStatus {
  bool running = false;
  std::string title;  // the followed window's title at the start
  int shots = 0;      // shots this session saved so far
  // When the session got its window; shots before it belong to earlier sessions.
  std::optional<WallTime> started_at;
  // Counts the sessions of the process that got a window; 0 before the first.
  int session = 0;
};

// Runs one whole desktop session on the calling thread (a background thread of the
// front end); returns once the session's listeners have been stopped, or at once when
// the chooser was closed without a choice, which changes nothing. Never throws.
void start_desktop_mode_for(const DesktopModeRequest& request);
// The same with an empty request: the capture folder as it is, the chooser where the system puts
// it.
void start_desktop_mode();

// Stops the session that listens now: its listeners end, shots already due are still
// saved. Returns whether a session was running. Callable from any thread, also twice.
bool stop_desktop_mode();

DesktopModeStatus desktop_mode_status();

}  // namespace clickory::modes
