#include "redact/ocr_library.h"

#include <string>

#include "redact/sensitive_text.h"

#if defined(CLICKORY_TESSERACT_LIBRARY)

#include "platform/lazy_library.h"

// Every Tesseract function the finder calls, with the Leptonica and OpenMP ones that the
// library brings along (found through it, as it depends on both). A function missing here
// fails at link time, not at run time.
#define CLICKORY_OCR_FUNCTIONS(X, id)                                                             \
  X(id, 0, TessBaseAPICreate)                                                                     \
  X(id, 1, TessBaseAPIDelete) X(id, 2, TessBaseAPIInit5) X(id, 3, TessBaseAPIEnd) X(              \
      id, 4, TessBaseAPIClear) X(id, 5, TessBaseAPISetVariable)                                   \
      X(id, 6, TessBaseAPISetPageSegMode) X(id, 7, TessBaseAPISetImage) X(                        \
          id, 8, TessBaseAPISetSourceResolution) X(id, 9, TessBaseAPIRecognize)                   \
          X(id, 10, TessBaseAPIGetIterator) X(id, 11, TessResultIteratorDelete) X(                \
              id, 12, TessResultIteratorGetUTF8Text) X(id, 13, TessResultIteratorConfidence)      \
              X(id, 14, TessResultIteratorNext) X(id, 15, TessResultIteratorGetPageIteratorConst) \
                  X(id, 16, TessPageIteratorBoundingBox)                                          \
                      X(id, 17, TessPageIteratorIsAtBeginningOf) X(id, 18, TessDeleteText)        \
                          X(id, 19, TessMonitorCreate) X(id, 20, TessMonitorDelete)               \
                              X(id, 21, TessMonitorSetCancelFunc) X(id, 22, leptSetStderrHandler) \
                                  X(id, 23, omp_get_max_active_levels)                            \
                                      X(id, 24, omp_set_max_active_levels)

CLICKORY_LAZY_LIBRARY(ocr, CLICKORY_OCR_FUNCTIONS, CLICKORY_TESSERACT_LIBRARY)

namespace clickory::redact {

void load_ocr_library() {
  try {
    clickory_lazy_ocr_load();
  } catch (const platform::LibraryLoadError& e) {
    throw FinderError(std::string("The OCR library could not be loaded: ") + e.what() +
                      ". Install Tesseract (libtesseract5).");
  }
}

}  // namespace clickory::redact

#else

namespace clickory::redact {

void load_ocr_library() {}

}  // namespace clickory::redact

#endif
