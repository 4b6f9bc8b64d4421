#pragma once
// Modal message boxes with one OK button, callable from any thread.

#include <string>

namespace clickory::tk {

enum class BoxKind { info, error };

// Shows the box and blocks until the user dismisses it. On a thread that holds a live
// Tk interpreter (the classic main window's) the box belongs to that window; on any
// other thread it is shown by the background Tk thread, one box at a time. When no box
// can be shown (no display) the failure is written to the console instead; this never
// throws.
void message_box(BoxKind kind, const std::string& title, const std::string& text);

}  // namespace clickory::tk
