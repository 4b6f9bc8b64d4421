#include "imaging/vips_loader.h"

#include "imaging/vips_image.h"

#if defined(CLICKORY_VIPS_LIBRARY)

#include "platform/lazy_library.h"

// Every libvips and GLib function called anywhere in Clickory, tests and benchmarks
// included. A function missing here fails at link time (undefined reference), not at run
// time.
#define CLICKORY_VIPS_FUNCTIONS(X, id)                                                       \
  X(id, 0, vips_init) X(id, 1, vips_cache_set_max) X(id, 2, vips_leak_set)                  \
  X(id, 3, vips_error_buffer) X(id, 4, vips_error_clear) X(id, 5, vips_error)               \
  X(id, 6, vips_version) X(id, 7, g_free) X(id, 8, g_log) X(id, 9, g_object_unref)          \
  X(id, 10, vips_area_unref) X(id, 11, vips_array_double_new) X(id, 12, vips_cast_uchar)    \
  X(id, 13, vips_colourspace) X(id, 14, vips_extract_band) X(id, 15, vips_flatten)          \
  X(id, 16, vips_format_sizeof_unsafe) X(id, 17, vips_image_get_bands)                      \
  X(id, 18, vips_image_get_format) X(id, 19, vips_image_get_height)                         \
  X(id, 20, vips_image_get_width) X(id, 21, vips_image_hasalpha)                            \
  X(id, 22, vips_image_new_from_buffer) X(id, 23, vips_image_new_from_file)                 \
  X(id, 24, vips_image_new_from_memory) X(id, 25, vips_pngsave) X(id, 26, vips_pngsave_buffer) \
  X(id, 27, vips_region_new) X(id, 28, vips_region_prepare) X(id, 29, vips_text)            \
  X(id, 30, vips_resize) X(id, 31, vips_image_write_to_memory)                              \
  X(id, 32, vips_image_write_to_file) X(id, 33, vips_embed) X(id, 34, vips_thumbnail)          \
  X(id, 35, g_log_set_handler) X(id, 36, g_object_get) X(id, 37, vips_blob_get)            \
  X(id, 38, vips_foreign_find_load) X(id, 39, vips_pngsave_target)                         \
  X(id, 40, vips_target_new_to_memory) X(id, 41, vips_webpload) X(id, 42, vips_tiffload) X(id, 43, vips_image_set_int)

CLICKORY_LAZY_LIBRARY(vips, CLICKORY_VIPS_FUNCTIONS, CLICKORY_VIPS_LIBRARY)

namespace clickory::imaging {

void load_vips_library() {
  try {
    clickory_lazy_vips_load();
  } catch (const platform::LibraryLoadError& e) {
    throw ImageError(std::string("the image library could not be loaded: ") + e.what());
  }
}

}  // namespace clickory::imaging

#else  // linked with libvips in the usual way

namespace clickory::imaging {

void load_vips_library() {}

}  // namespace clickory::imaging

#endif
