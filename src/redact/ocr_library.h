#pragma once
// Tesseract pulls in libcurl, OpenMP and Leptonica; where the platform can, it is loaded the
// first time text is looked for rather than with the program (ocr_library.cpp).

namespace clickory::redact {

// Makes sure the OCR library is there; raises FinderError naming what is missing. Where it
// is linked with the program this does nothing.
void load_ocr_library();

}  // namespace clickory::redact
