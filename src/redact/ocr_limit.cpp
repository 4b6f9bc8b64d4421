#include "redact/ocr_limit.h"

#include <string>

#include "redact/sensitive_text.h"

namespace clickory::redact {

void require_ocr_size(int width, int height) {
  if (static_cast<long long>(width) * height <= MAX_OCR_PIXELS) return;
  throw PictureTooLarge("the picture is too large for text recognition (" + std::to_string(width) +
                        " x " + std::to_string(height) + " pixels; at most " +
                        std::to_string(MAX_OCR_PIXELS) + ")");
}

}  // namespace clickory::redact
