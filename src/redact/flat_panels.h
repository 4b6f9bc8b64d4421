#pragma once
// Areas of one flat colour with something on them, such as buttons and coloured bars: OCR's
// page layout takes a filled rectangle with light letters for a picture and reads nothing
// in it, so each is read again on its own.

#include <vector>

#include "common/rgb_image.h"
#include "redact/sensitive_text.h"

namespace clickory::redact {

struct FlatPanel {
  Box box;
  bool light_text = false;  // what stands on it is lighter than the panel
};

// The panels of a picture that are the size of a button or bar, top to bottom.
std::vector<FlatPanel> flat_panels(const RgbImage& picture);

}  // namespace clickory::redact
