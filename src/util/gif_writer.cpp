// Animated GIF: libvips decodes, lays transparency over white and scales each frame; our
// encoder writes it at once, so one frame is held at a time however long the animation is.
#include <memory>
#include <string_view>
#include <system_error>

#include "common/console.h"
#include "imaging/vips_image.h"
#include "util/gif_encoder.h"
#include "util/progress.h"
#include "util/video_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;
using imaging::VipsRef;
using imaging::vips_failure;

VipsRef open_picture(const fs::path& path) {
  // The catch-all loader would take any file for some picture and read all of it first.
  const char* loader = vips_foreign_find_load(path.c_str());
  vips_error_clear();
  if (!loader || std::string_view(loader).find("agick") != std::string_view::npos)
    throw imaging::ImageError("cannot identify image file '" + path.string() + "'");
  VipsRef image(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                         VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!image) throw vips_failure("cannot identify image file '" + path.string() + "'");
  if (imaging::exceeds_picture_limit(image.get())) throw imaging::ImageError(imaging::picture_limit_reason(image.get()));
  return image;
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

// The frames as they are written: the first picture that loads fixes the size and opens the
// file; every frame is encoded and dropped at once.
class FrameSink {
 public:
  FrameSink(fs::path output, int delay_cs) : output_(std::move(output)), delay_cs_(delay_cs) {}

  // The picture as an RGB frame of the animation's size; raises for a picture that fails.
  RgbImage load(const fs::path& path) const {
    VipsRef image = rgb_over_white(open_picture(path));
    if (encoder_) image = exact_size(std::move(image), width_, height_);
    return imaging::to_rgb(image.get());
  }

  void add(const RgbImage& frame) {
    if (!encoder_) {
      width_ = frame.width;
      height_ = frame.height;
      encoder_ = std::make_unique<GifEncoder>(output_, width_, height_);
    }
    encoder_->add_frame(frame, delay_cs_);
  }

  bool empty() const { return !encoder_; }

  void finish() { encoder_->finish(); }

 private:
  fs::path output_;
  int delay_cs_;
  int width_ = 0, height_ = 0;
  std::unique_ptr<GifEncoder> encoder_;
};

void gather_frame(const std::string& path, size_t idx, size_t n, FrameSink& sink) {
  std::error_code ec;
  if (!fs::exists(fs::path(path), ec)) {
    console::line("[GIF EXPORT] Warning: Screenshot not found: " + path);
    return;
  }
  RgbImage frame;
  try {
    frame = sink.load(path);
  } catch (const std::exception& e) {
    console::line("[GIF EXPORT] Warning: Could not load image " + path + ": " + e.what());
    return;
  }
  sink.add(frame);
  console::line("[GIF EXPORT] Added frame " + std::to_string(idx) + "/" + std::to_string(n) + ": " +
                fs::path(path).filename().string());
}

void gather_frames(const std::vector<ScreenshotRecord>& records, FrameSink& sink) {
  size_t n = records.size();
  for (size_t i = 0; i < n; ++i) {
    gather_frame(records[i].path, i + 1, n, sink);
    report_progress(i + 1, n, fs::path(records[i].path).filename().string());
  }
}

}  // namespace

void _export_as_gif(const std::vector<ScreenshotRecord>& records, const fs::path& output, double duration_per_frame) {
  imaging::ensure_vips();
  int delay_ms = static_cast<int>(duration_per_frame * 1000);
  FrameSink sink(output, delay_ms / 10);  // GIF counts in hundredths of a second
  gather_frames(records, sink);
  if (sink.empty()) throw ExportError("No valid images could be loaded");
  sink.finish();
  console::line("[GIF EXPORT] Animation created successfully: " + output.string());
}

}  // namespace clickory::util
