#include "redact/ocr_threads.h"

namespace clickory::redact {

// Tesseract built without OpenMP (the Windows build) reads on the calling thread anyway.
SingleThreadedOcr::SingleThreadedOcr() = default;
SingleThreadedOcr::~SingleThreadedOcr() = default;

}  // namespace clickory::redact
