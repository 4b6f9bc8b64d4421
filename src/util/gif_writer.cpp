// Animated GIF: the picture codec decodes, lays transparency over white and scales each
// frame; our encoder writes it at once, so one frame is held at a time however long the
// animation is.
#include <memory>
#include <system_error>

#include "common/console.h"
#include "common/utf8_path.h"
#include "imaging/picture_codec.h"
#include "util/export_pictures.h"
#include "util/gif_encoder.h"
#include "util/progress.h"
#include "util/video_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

// The frames as they are written: the first picture that loads fixes the size and opens the
// file; every frame is encoded and dropped at once.
class FrameSink {
 public:
  FrameSink(fs::path output, int delay_cs) : output_(std::move(output)), delay_cs_(delay_cs) {}

  // The picture as an RGB frame of the animation's size; raises for a picture that fails.
  RgbImage load(const fs::path& path) const {
    RgbImage picture = imaging::read_rgb(path);
    return encoder_ ? imaging::resize_rgb(picture, width_, height_) : picture;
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

void gather_frame(const std::string& path, size_t idx, size_t n, FrameSink& sink,
                  ExportPictures& pictures) {
  fs::path file = path_from_utf8(path);
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    console::line("[GIF EXPORT] Warning: Screenshot not found: " + path);
    return;
  }
  RgbImage frame;
  try {
    frame = sink.load(pictures.picture(file));
  } catch (const std::exception& e) {
    console::line("[GIF EXPORT] Warning: Could not load image " + path + ": " + e.what());
    return;
  }
  sink.add(frame);
  console::line("[GIF EXPORT] Added frame " + std::to_string(idx) + "/" + std::to_string(n) + ": " +
                utf8_of(file.filename()));
}

void gather_frames(const std::vector<ScreenshotRecord>& records, FrameSink& sink,
                   ExportPictures& pictures) {
  size_t n = records.size();
  for (size_t i = 0; i < n; ++i) {
    gather_frame(records[i].path, i + 1, n, sink, pictures);
    report_progress(i + 1, n, utf8_of(path_from_utf8(records[i].path).filename()));
  }
}

}  // namespace

void _export_as_gif(const std::vector<ScreenshotRecord>& records, const fs::path& output,
                    double duration_per_frame, ExportPictures* pictures) {
  int delay_ms = static_cast<int>(duration_per_frame * 1000);
  FrameSink sink(output, delay_ms / 10);  // GIF counts in hundredths of a second
  ExportPictures as_they_are;
  gather_frames(records, sink, pictures ? *pictures : as_they_are);
  if (sink.empty()) throw ExportError("No valid images could be loaded");
  sink.finish();
  console::line("[GIF EXPORT] Animation created successfully: " + output.string());
}

}  // namespace clickory::util
