#include "imaging/vips_image.h"

#include <mutex>

#include "imaging/vips_loader.h"
#include "common/console.h"

namespace clickory::imaging {
namespace {

// libvips reports its doubts (a file cut short and the like) through GLib's log, which would
// print untagged lines; they join the console as tagged, single lines instead.
void log_to_console(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  console::line("[WARN] Image library: " + console::printable(message ? message : ""));
}

}  // namespace

void ensure_vips() {
  load_vips_library();
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = VIPS_INIT("clickory") == 0;
    if (ok) {
      g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                        log_to_console, nullptr);
      // Screenshots are processed once; an operation cache would only hold memory.
      vips_cache_set_max(0);
      vips_leak_set(FALSE);
    }
  });
  if (!ok) throw ImageError("the image library could not start");
}

PictureSize size_of(VipsImage* image) { return {vips_image_get_width(image), vips_image_get_height(image)}; }

ImageError vips_failure(const std::string& what) {
  std::string detail = vips_error_buffer();
  vips_error_clear();
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  return ImageError(detail.empty() ? what : what + ": " + detail);
}

VipsRef& VipsRef::operator=(VipsRef&& other) noexcept {
  if (this != &other) {
    reset();
    image_ = other.release();
  }
  return *this;
}

VipsRef::~VipsRef() { reset(); }

VipsImage* VipsRef::release() {
  VipsImage* image = image_;
  image_ = nullptr;
  return image;
}

void VipsRef::reset() {
  if (image_) g_object_unref(image_);
  image_ = nullptr;
}

VipsRef wrap_rgb(const RgbImage& pixels) {
  ensure_vips();
  VipsImage* image = vips_image_new_from_memory(pixels.pixels.data(), pixels.pixels.size(),
                                                pixels.width, pixels.height, 3, VIPS_FORMAT_UCHAR);
  if (!image) throw vips_failure("could not wrap picture");
  image->Type = VIPS_INTERPRETATION_sRGB;
  return VipsRef(image);
}

RgbImage to_rgb(VipsImage* image) {
  if (vips_image_get_bands(image) != 3 || vips_image_get_format(image) != VIPS_FORMAT_UCHAR)
    throw ImageError("expected an 8-bit RGB picture");
  RgbImage out(vips_image_get_width(image), vips_image_get_height(image));
  VipsRegion* region = vips_region_new(image);
  VipsRect all{0, 0, out.width, out.height};
  if (vips_region_prepare(region, &all)) {
    g_object_unref(region);
    throw vips_failure("could not render picture");
  }
  size_t row_bytes = static_cast<size_t>(out.width) * 3;
  for (int y = 0; y < out.height; ++y) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, 0, y));
    std::copy(src, src + row_bytes, out.pixels.data() + y * row_bytes);
  }
  g_object_unref(region);
  return out;
}

}  // namespace clickory::imaging
