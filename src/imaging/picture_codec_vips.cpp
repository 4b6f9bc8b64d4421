// The picture codec on libvips (Linux), loaded on first use (vips_loader.cpp).
#include <fstream>
#include <memory>
#include <string_view>

#include "imaging/codec_support.h"
#include "imaging/picture_codec.h"
#include "imaging/vips_image.h"

namespace clickory::imaging {
namespace {

namespace fs = std::filesystem;

bool starts_like_bmp(const fs::path& path) {
  char signature[2] = {};
  std::ifstream(path, std::ios::binary).read(signature, 2);
  return signature[0] == 'B' && signature[1] == 'M';
}

// ImageMagick's loader takes nearly any file for some picture and reads all of it first;
// libvips has no other way to BMP, so it is used for files that start like one, only.
bool loader_fits(const char* loader, const fs::path& path) {
  if (!loader) return false;
  return std::string_view(loader).find("agick") == std::string_view::npos || starts_like_bmp(path);
}

// Only the header is read here; the pixels follow on demand.
VipsRef open_picture(const fs::path& path) {
  ensure_vips();
  const char* loader = vips_foreign_find_load(path.c_str());
  vips_error_clear();
  if (!loader_fits(loader, path)) throw unidentified_picture(path);
  VipsRef image(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                         VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!image) throw vips_failure(unidentified_picture(path).what());
  return image;
}

VipsRef over_white(VipsRef image) {
  if (!vips_image_hasalpha(image.get())) return image;
  double white[] = {255, 255, 255};
  VipsArrayDouble* background = vips_array_double_new(white, 3);
  VipsRef flat;
  int rc = vips_flatten(image.get(), flat.out(), "background", background, nullptr);
  vips_area_unref(VIPS_AREA(background));
  if (rc) throw vips_failure("cannot lay the picture over white");
  return flat;
}

VipsRef rgb_over_white(VipsRef image) {
  VipsRef srgb;
  if (vips_colourspace(image.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr))
    throw vips_failure("cannot convert to RGB");
  VipsRef u8;
  if (vips_cast_uchar(over_white(std::move(srgb)).get(), u8.out(), nullptr))
    throw vips_failure("cannot convert to 8 bits");
  if (vips_image_get_bands(u8.get()) == 3) return u8;
  VipsRef three;
  if (vips_extract_band(u8.get(), three.out(), 0, "n", 3, nullptr))
    throw vips_failure("cannot convert to RGB");
  return three;
}

}  // namespace

RgbImage read_rgb(const fs::path& path) {
  VipsRef image = open_picture(path);
  refuse_if_too_large(size_of(image.get()));
  try {
    return to_rgb(rgb_over_white(std::move(image)).get());
  } catch (const ImageError& e) {  // damage past the header shows only now
    throw ImageError(std::string(unidentified_picture(path).what()) + ": " + e.what());
  }
}

PictureSize read_picture_size(const fs::path& path) { return size_of(open_picture(path).get()); }

bool webp_readable() { return true; }

std::string encode_png(const RgbImage& picture) {
  if (picture.empty()) throw ImageError("cannot encode an empty picture");
  VipsRef image = wrap_rgb(picture);
  // libvips writes the resolution into the pHYs chunk even when stripping metadata; left at
  // its default of one pixel per millimetre (25.4 dpi), programs that honour the chunk show
  // the shot four times too large.
  image.get()->Xres = image.get()->Yres = SCREEN_PIXELS_PER_METRE / 1000.0;
  void* png = nullptr;
  size_t length = 0;
  // Level 4 without row filters: on text-heavy desktops the file is smaller than scrot's and
  // the shot stays well within 1.5 times a bare grab plus deflate (bench/shot measures both).
  if (vips_pngsave_buffer(image.get(), &png, &length, "compression", 4, "filter",
                          VIPS_FOREIGN_PNG_FILTER_NONE, "strip", TRUE, nullptr))
    throw vips_failure("libvips could not write PNG");
  std::unique_ptr<void, decltype(&g_free)> owned(png, g_free);
  return std::string(static_cast<const char*>(png), length);
}

RgbImage resize_rgb(const RgbImage& picture, int width, int height) {
  check_target_size(width, height);
  if (picture.empty()) throw ImageError("cannot resize an empty picture");
  if (picture.width == width && picture.height == height) return picture;
  VipsRef image = wrap_rgb(picture);
  VipsRef scaled;
  if (vips_resize(image.get(), scaled.out(), static_cast<double>(width) / picture.width, "vscale",
                  static_cast<double>(height) / picture.height, "kernel", VIPS_KERNEL_LANCZOS3,
                  nullptr))
    throw vips_failure("cannot resize");
  if (vips_image_get_width(scaled.get()) == width && vips_image_get_height(scaled.get()) == height)
    return to_rgb(scaled.get());
  VipsRef fitted;  // rounding in the scaler may leave a pixel over or short
  if (vips_embed(scaled.get(), fitted.out(), 0, 0, width, height, "extend", VIPS_EXTEND_COPY,
                 nullptr))
    throw vips_failure("cannot resize");
  return to_rgb(fitted.get());
}

}  // namespace clickory::imaging
