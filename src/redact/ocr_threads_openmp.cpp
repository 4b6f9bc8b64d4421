#include <omp.h>

#include "redact/ocr_threads.h"

namespace clickory::redact {

// No parallel region may become active: each runs on the thread that meets it.
SingleThreadedOcr::SingleThreadedOcr() : before_(omp_get_max_active_levels()) {
  omp_set_max_active_levels(0);
}

SingleThreadedOcr::~SingleThreadedOcr() { omp_set_max_active_levels(before_); }

}  // namespace clickory::redact
