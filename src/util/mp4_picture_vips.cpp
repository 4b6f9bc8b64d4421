// Screenshots read for the MP4 module through libvips, the picture library of the Linux
// build, unless they are PNGs of the kind that mp4_picture_png.cpp reads faster. A
// transparency channel is dropped, not laid over white: the stored colours show.
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "util/mp4_picture.h"

namespace clickory::mp4 {
namespace {

// The same ceiling as the Windows module's reader: a bigger picture is refused, not allocated.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 30;
constexpr int kStripRows = 64;

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

bool vips_started() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = vips_init("clickory") == 0;
    // As the program has it: every screenshot is read once, and an operation cache would
    // hold on to a few of them, frame after frame.
    if (started) vips_cache_set_max(0);
  });
  return started;
}

// Applies one libvips operation that writes its result into `out`; null on failure.
template <typename Operation>
Image then(const Image& in, Operation operation) {
  if (!in) return nullptr;
  VipsImage* out = nullptr;
  if (operation(in.get(), &out) != 0) {
    vips_error_clear();
    return nullptr;
  }
  return Image(out);
}

Image three_band_rgb(Image image) {
  image = then(image, [](VipsImage* in, VipsImage** out) {
    return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
  });
  image =
      then(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
  if (image && vips_image_get_bands(image.get()) == 3) return image;
  return then(image, [](VipsImage* in, VipsImage** out) {
    return vips_extract_band(in, out, 0, "n", 3, nullptr);
  });
}

using Region = std::unique_ptr<VipsRegion, decltype(&g_object_unref)>;

// Computed on the calling thread, straight into the picture's own memory: libvips' worker
// threads would each keep a heap of their own, growing frame after frame, and buffers the
// size of a picture, made anew every frame, cost more in page faults than the copying.
bool write_into(VipsImage* rgb, RgbPicture& picture) {
  picture.width = vips_image_get_width(rgb);
  picture.height = vips_image_get_height(rgb);
  picture.pixels.resize(std::size_t(picture.stride()) * picture.height);
  Image target(vips_image_new_from_memory(picture.pixels.data(), picture.pixels.size(),
                                          picture.width, picture.height, 3, VIPS_FORMAT_UCHAR));
  if (!target) {
    vips_error_clear();
    return false;
  }
  const VipsRect all{0, 0, picture.width, picture.height};
  Region from(vips_region_new(rgb), g_object_unref);
  Region into(vips_region_new(target.get()), g_object_unref);
  if (!from || !into || vips_region_image(into.get(), &all) != 0) {
    vips_error_clear();
    return false;
  }
  // Strip by strip, top to bottom as the decoder reads: each step of the pipeline then holds
  // a strip, not a whole picture.
  for (int top = 0; top < picture.height; top += kStripRows) {
    VipsRect strip{0, top, picture.width, std::min(kStripRows, picture.height - top)};
    if (vips_region_prepare_to(from.get(), into.get(), &strip, 0, top) != 0) {
      vips_error_clear();
      return false;
    }
  }
  return true;
}

bool starts_like_bmp(const char* path) {
  char signature[2] = {};
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path, "rb"), std::fclose);
  return file && std::fread(signature, 1, 2, file.get()) == 2 && signature[0] == 'B' &&
         signature[1] == 'M';
}

// ImageMagick's loader takes nearly any file for some picture (text included); libvips has
// no other way to BMP, so it is used for files that start like one, only.
bool loader_fits(const char* path) {
  const char* loader = vips_foreign_find_load(path);
  vips_error_clear();
  return loader && (std::strstr(loader, "agick") == nullptr || starts_like_bmp(path));
}

bool read(const char* path, RgbPicture& picture) {
  if (read_plain_png(path, picture)) return true;
  if (!vips_started() || !loader_fits(path)) return false;
  Image file(vips_image_new_from_file(path, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                      VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!file) {
    vips_error_clear();
    return false;
  }
  const std::uint64_t pixels = std::uint64_t(vips_image_get_width(file.get())) *
                               std::uint64_t(vips_image_get_height(file.get()));
  if (pixels == 0 || pixels > kMaxPixels) return false;
  Image rgb = three_band_rgb(std::move(file));
  return rgb && write_into(rgb.get(), picture);
}

}  // namespace

bool read_with_system_codecs(const char* path, RgbPicture& picture) { return read(path, picture); }

}  // namespace clickory::mp4
