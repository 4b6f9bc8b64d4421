#include "redact/model_dir.h"

namespace clickory::redact {

// Debian's tesseract-ocr-eng package.
std::filesystem::path system_model_dir() { return "/usr/share/tesseract-ocr/5/tessdata"; }

}  // namespace clickory::redact
