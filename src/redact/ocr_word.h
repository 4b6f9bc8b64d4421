#pragma once
// A word as OCR read it, in picture pixels, with the line it belongs to: the plain data the
// patterns work on, so that they can be tried on lines written by hand.

#include <string>
#include <vector>

#include "redact/sensitive_text.h"

namespace clickory::redact {

struct OcrWord {
  std::string text;  // UTF-8
  Box box;
  float confidence = 0;  // 0 to 100
};

// The words of one line, left to right.
using OcrLine = std::vector<OcrWord>;

}  // namespace clickory::redact
