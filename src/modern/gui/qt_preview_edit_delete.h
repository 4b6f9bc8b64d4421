#pragma once
// Taking a deleted card's shot off the disk: the picture and its sidecar go into the
// system's trash, so the shot does not come back and nothing is lost.

#include <string>

class QWidget;

namespace clickory::modern {

// Moves the picture at `path` and its sidecar into the trash; where the folder has no trash,
// says so and deletes them for good only if the user agrees (No is the default). Writes the
// log line that says where they went, and shows a box when the trash refuses the picture.
// True when the picture is gone (also when another program had already removed it); false
// when it stays where it was.
bool remove_screenshot_files(QWidget* parent, const std::string& path);

}  // namespace clickory::modern
