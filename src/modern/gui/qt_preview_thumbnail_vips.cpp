// Thumbnails and fitted pictures through libvips, which decodes JPEG and PNG at a fraction of
// their size where it can.
// libvips pulls in GLib, whose headers use the word Qt defines as a macro: include it first.
// clang-format off
#include "imaging/vips_image.h"
#include "modern/gui/qt_preview_thumbnail.h"
// clang-format on

#include <cstring>

namespace clickory::modern {
namespace {

using imaging::VipsRef;

// Any colour layout libvips reads (grey, 16-bit, palette, alpha) as 8-bit sRGB.
bool to_srgb8(VipsRef& image) {
  VipsRef srgb;
  if (vips_colourspace(image.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0)
    return false;
  VipsRef cast;
  if (vips_cast_uchar(srgb.get(), cast.out(), nullptr) != 0) return false;
  image = std::move(cast);
  return true;
}

std::optional<QImage> to_qimage(VipsImage* image) {
  int bands = vips_image_get_bands(image);
  if (bands != 3 && bands != 4) return std::nullopt;
  size_t size = 0;
  void* pixels = vips_image_write_to_memory(image, &size);
  if (!pixels) return std::nullopt;
  int w = vips_image_get_width(image), h = vips_image_get_height(image);
  QImage out(w, h, bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  size_t row = static_cast<size_t>(w) * bands;
  for (int y = 0; y < h; ++y)
    std::memcpy(out.scanLine(y), static_cast<const unsigned char*>(pixels) + row * y, row);
  g_free(pixels);
  return out;
}

}  // namespace

namespace {

// Truncated files count as broken.
std::optional<QImage> decode_scaled(const std::filesystem::path& image, int width, int height,
                                    VipsSize size) {
  imaging::ensure_vips();
  VipsRef thumb;
  int failed = vips_thumbnail(image.c_str(), thumb.out(), width, "height", height, "size", size,
                              "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  std::optional<QImage> result;
  if (failed == 0 && to_srgb8(thumb)) {
    // One thread a picture: the decode pool already works on several pictures at once, and
    // libvips would otherwise start a worker per core for each of them, every worker with
    // buffers of its own.
    vips_image_set_int(thumb.get(), VIPS_META_CONCURRENCY, 1);
    result = to_qimage(thumb.get());
  }
  if (!result) vips_error_clear();
  return result;
}

}  // namespace

std::optional<QImage> decode_thumbnail(const std::filesystem::path& image, int width) {
  // The height bound never binds, so the width decides.
  return decode_scaled(image, width, VIPS_MAX_COORD, VIPS_SIZE_BOTH);
}

std::optional<QImage> decode_picture_within(const std::filesystem::path& image, QSize bounds) {
  if (bounds.isEmpty()) return std::nullopt;
  return decode_scaled(image, bounds.width(), bounds.height(), VIPS_SIZE_DOWN);
}

}  // namespace clickory::modern
