#include "util/curl_loader.h"

#if defined(CLICKORY_CURL_LIBRARY)

#include "platform/lazy_library.h"

// Every libcurl function the exports call.
#define CLICKORY_CURL_FUNCTIONS(X, id)                                                  \
  X(id, 0, curl_global_init) X(id, 1, curl_easy_init) X(id, 2, curl_easy_setopt)       \
  X(id, 3, curl_easy_perform) X(id, 4, curl_easy_getinfo) X(id, 5, curl_easy_strerror) \
  X(id, 6, curl_easy_cleanup) X(id, 7, curl_slist_append) X(id, 8, curl_slist_free_all)

CLICKORY_LAZY_LIBRARY(curl, CLICKORY_CURL_FUNCTIONS, CLICKORY_CURL_LIBRARY)

namespace clickory::util {

void load_curl_library() { clickory_lazy_curl_load(); }

}  // namespace clickory::util

#else  // linked with libcurl in the usual way

namespace clickory::util {

void load_curl_library() {}

}  // namespace clickory::util

#endif
