#pragma once
// Display connections that a GUI toolkit opened itself (Tk's), made to survive the loss
// of their display: by default the system library ends the whole process when a display
// connection breaks.

#include <functional>

namespace clickory::platform {

// From now on, when `native_connection` (an X11 Display*) breaks, `on_lost` runs on the
// thread that noticed, instead of the process exiting. The connection is dead afterwards
// and its toolkit must stop using it; `on_lost` must not draw or wait. Gives the
// connection's file descriptor, which the toolkit's event loop watches (-1 if none).
int guard_toolkit_connection(void* native_connection, std::function<void()> on_lost);

// Takes the descriptor that guard_toolkit_connection gave out of the toolkit's event loop:
// a dead connection reads as ready for ever, and the loop would spin on it.
void stop_watching_toolkit_connection(int descriptor);

}  // namespace clickory::platform
