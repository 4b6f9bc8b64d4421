#pragma once
// One reviewed screenshot as the preview-and-edit screen hands it to the exporters.

#include <string>

namespace clickory {

struct ScreenshotRecord {
  std::string path;     // the image file, as the card was given it
  std::string text;     // the description, untrimmed
  bool marked = true;   // chosen for an export of the marked screenshots
  bool edited = false;  // the user changed the description or saved an annotated image
};

}  // namespace clickory
