#include <omp.h>

#include "redact/ocr_library.h"
#include "redact/ocr_threads.h"
#include "redact/sensitive_text.h"

namespace clickory::redact {

namespace {

// Where the library is loaded on first use, OpenMP comes with it; without it there is
// nothing to hold back, and the finder itself reports the missing library.
bool ocr_library_loaded() {
  try {
    load_ocr_library();
    return true;
  } catch (const FinderError&) {
    return false;
  }
}

}  // namespace

// No parallel region may become active: each runs on the thread that meets it.
SingleThreadedOcr::SingleThreadedOcr() {
  if (!ocr_library_loaded()) return;
  before_ = omp_get_max_active_levels();
  omp_set_max_active_levels(0);
}

SingleThreadedOcr::~SingleThreadedOcr() {
  if (before_ >= 0) omp_set_max_active_levels(before_);
}

}  // namespace clickory::redact
