#include "imaging/png_file.h"

#include <memory>

#include "platform/new_file.h"
#include "imaging/vips_image.h"

namespace clickory::imaging {

void write_png(const RgbImage& picture, const std::filesystem::path& path) {
  if (picture.empty()) throw ImageError("cannot save an empty picture");
  VipsRef image = wrap_rgb(picture);
  void* png = nullptr;
  size_t length = 0;
  // Level 4 without row filters: on text-heavy desktops the file is smaller than scrot's and
  // the shot stays well within 1.5 times a bare grab plus deflate (bench/shot measures both).
  if (vips_pngsave_buffer(image.get(), &png, &length, "compression", 4, "filter",
                          VIPS_FOREIGN_PNG_FILTER_NONE, "strip", TRUE, nullptr))
    throw vips_failure("could not encode " + path.string());
  std::unique_ptr<void, decltype(&g_free)> owned(png, g_free);
  platform::NewFile file(path);
  file.write(png, length);
  file.commit();
}

RgbImage read_rgb(const std::filesystem::path& path) {
  ensure_vips();
  VipsRef in(vips_image_new_from_file(path.string().c_str(), "access", VIPS_ACCESS_SEQUENTIAL,
                                      nullptr));
  if (!in) throw vips_failure("could not open " + path.string());
  if (exceeds_picture_limit(in.get())) throw ImageError(path.string() + ": " + picture_limit_reason(in.get()));
  VipsRef current = std::move(in);
  if (vips_image_hasalpha(current.get())) {
    VipsRef flat;
    double white[] = {255, 255, 255};
    VipsArrayDouble* bg = vips_array_double_new(white, 3);
    int rc = vips_flatten(current.get(), flat.out(), "background", bg, nullptr);
    vips_area_unref(VIPS_AREA(bg));
    if (rc) throw vips_failure("could not flatten " + path.string());
    current = std::move(flat);
  }
  VipsRef srgb;
  if (vips_colourspace(current.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr))
    throw vips_failure("could not convert " + path.string());
  VipsRef u8;
  if (vips_cast_uchar(srgb.get(), u8.out(), nullptr)) throw vips_failure("could not convert");
  VipsRef rgb;
  if (vips_image_get_bands(u8.get()) > 3) {
    if (vips_extract_band(u8.get(), rgb.out(), 0, "n", 3, nullptr)) throw vips_failure("bands");
  } else {
    rgb = std::move(u8);
  }
  return to_rgb(rgb.get());
}

}  // namespace clickory::imaging
