#pragma once
// The information and error boxes the session summary shows, behind a replaceable handler.

#include <functional>
#include <string>

namespace clickory::util {

enum class BoxKind { info, error };

using MessageBoxHandler =
    std::function<void(BoxKind, const std::string& title, const std::string& text)>;

// Shows a box through the current handler and returns once it is dismissed.
void show_message_box(BoxKind kind, const std::string& title, const std::string& text);

// Replaces the handler (tests record the boxes); nullptr restores the Tk boxes.
void set_message_box_handler(MessageBoxHandler handler);

// `text` as a box shows it: each line longer than `width` characters is broken after a path
// separator ("/" or "\\") or at a blank, so that a long path breaks between its folders
// rather than inside a name; only a name longer than the whole width is cut.
std::string wrap_for_box(const std::string& text, size_t width = 64);

}  // namespace clickory::util
