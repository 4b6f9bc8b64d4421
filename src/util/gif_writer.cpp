// Animated GIF through libvips: every frame stays a lazy pipeline from its file, so only a
// few frames are decoded at any moment however long the animation is.
#include <system_error>

#include "common/console.h"
#include "imaging/vips_image.h"
#include "util/video_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;
using imaging::VipsRef;
using imaging::vips_failure;

VipsRef open_picture(const fs::path& path) {
  VipsRef image(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                         VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!image) throw vips_failure("cannot identify image file '" + path.string() + "'");
  return image;
}

// Decodes the whole picture once and drops the pixels, so a damaged file is found now and
// skipped instead of failing the whole animation later.
void check_decodes(const fs::path& path) {
  VipsRef image = open_picture(path);
  double mean = 0;
  if (vips_avg(image.get(), &mean, nullptr)) throw vips_failure("cannot decode '" + path.string() + "'");
}

VipsRef rgb_over_white(VipsRef image) {
  VipsRef srgb;
  if (vips_colourspace(image.get(), srgb.out(), VIPS_INTERPRETATION_sRGB, nullptr))
    throw vips_failure("cannot convert to RGB");
  if (vips_image_hasalpha(srgb.get())) {
    double white[] = {255, 255, 255};
    VipsArrayDouble* background = vips_array_double_new(white, 3);
    VipsRef flat;
    int rc = vips_flatten(srgb.get(), flat.out(), "background", background, nullptr);
    vips_area_unref(VIPS_AREA(background));
    if (rc) throw vips_failure("cannot lay the picture over white");
    srgb = std::move(flat);
  }
  VipsRef u8;
  if (vips_cast_uchar(srgb.get(), u8.out(), nullptr)) throw vips_failure("cannot convert to 8 bits");
  if (vips_image_get_bands(u8.get()) == 3) return u8;
  VipsRef three;
  if (vips_extract_band(u8.get(), three.out(), 0, "n", 3, nullptr)) throw vips_failure("cannot convert to RGB");
  return three;
}

VipsRef exact_size(VipsRef image, int width, int height) {
  int w = vips_image_get_width(image.get()), h = vips_image_get_height(image.get());
  if (w == width && h == height) return image;
  VipsRef scaled;
  if (vips_resize(image.get(), scaled.out(), static_cast<double>(width) / w, "vscale",
                  static_cast<double>(height) / h, "kernel", VIPS_KERNEL_LANCZOS3, nullptr))
    throw vips_failure("cannot resize");
  if (vips_image_get_width(scaled.get()) == width && vips_image_get_height(scaled.get()) == height)
    return scaled;
  VipsRef fitted;  // rounding in the scaler may leave a pixel over or short
  if (vips_embed(scaled.get(), fitted.out(), 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr))
    throw vips_failure("cannot resize");
  return fitted;
}

struct Frames {
  std::vector<VipsRef> pictures;
  int width = 0;
  int height = 0;
};

void add_frame(Frames& frames, const fs::path& path) {
  check_decodes(path);
  VipsRef image = rgb_over_white(open_picture(path));
  if (frames.pictures.empty()) {
    frames.width = vips_image_get_width(image.get());
    frames.height = vips_image_get_height(image.get());
  }
  frames.pictures.push_back(exact_size(std::move(image), frames.width, frames.height));
}

Frames gather_frames(const std::vector<ScreenshotRecord>& records) {
  Frames frames;
  size_t n = records.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& path = records[i].path;
    std::error_code ec;
    if (!fs::exists(fs::path(path), ec)) {
      console::line("[GIF EXPORT] Warning: Screenshot not found: " + path);
      continue;
    }
    try {
      add_frame(frames, path);
      console::line("[GIF EXPORT] Added frame " + std::to_string(i + 1) + "/" + std::to_string(n) + ": " +
                    fs::path(path).filename().string());
    } catch (const std::exception& e) {
      console::line("[GIF EXPORT] Warning: Could not load image " + path + ": " + e.what());
    }
  }
  return frames;
}

VipsRef joined_animation(Frames& frames, int delay_cs) {
  std::vector<VipsImage*> pictures;
  for (auto& f : frames.pictures) pictures.push_back(f.get());
  VipsRef joined, animation;
  if (vips_arrayjoin(pictures.data(), joined.out(), static_cast<int>(pictures.size()), "across", 1, nullptr) ||
      vips_copy(joined.get(), animation.out(), nullptr))
    throw vips_failure("cannot join the frames");
  // libvips keeps delays in milliseconds and the GIF writer rounds them to hundredths.
  std::vector<int> delays(pictures.size(), delay_cs * 10);
  vips_image_set_array_int(animation.get(), "delay", delays.data(), static_cast<int>(delays.size()));
  vips_image_set_int(animation.get(), "page-height", frames.height);
  vips_image_set_int(animation.get(), "loop", 0);
  return animation;
}

void write_gif(VipsImage* animation, const fs::path& output) {
  fs::path tmp = temporary_output_beside(output);
  try {
    if (vips_gifsave(animation, tmp.c_str(), "effort", 1, "bitdepth", 8, nullptr))
      throw vips_failure("cannot write '" + output.string() + "'");
    fs::rename(tmp, output);
  } catch (...) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    throw;
  }
}

}  // namespace

void _export_as_gif(const std::vector<ScreenshotRecord>& records, const fs::path& output, double duration_per_frame) {
  imaging::ensure_vips();
  Frames frames = gather_frames(records);
  if (frames.pictures.empty()) throw ExportError("No valid images could be loaded");
  int delay_ms = static_cast<int>(duration_per_frame * 1000);
  VipsRef animation = joined_animation(frames, delay_ms / 10);
  write_gif(animation.get(), output);
  console::line("[GIF EXPORT] Animation created successfully: " + output.string());
}

}  // namespace clickory::util
