// MP4 video through OpenCV's video writer, one frame per screenshot.
#include <algorithm>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/new_file.h"
#include "common/console.h"
#include "util/progress.h"
#include "util/video_exporter.h"

namespace clickory::util {
namespace {

namespace fs = std::filesystem;

cv::Mat read_colour(const std::string& path) {
  try {
    return cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return {};
  }
}

// The encoder only takes even sizes and OpenCV would silently drop every frame of another
// size, so the frame size is the even size at or below the first picture's.
cv::Size even_frame_size(cv::Size picture) { return {picture.width & ~1, picture.height & ~1}; }

// A picture as a frame: stretched to the first picture's size when it has another, then
// cut to the even frame size. Cutting the odd last column and row keeps every pixel
// sharp, where resampling to the even size would blur text in every frame.
cv::Mat as_frame(cv::Mat picture, cv::Size picture_size) {
  if (picture.size() != picture_size) cv::resize(picture, picture, picture_size);
  cv::Size frame = even_frame_size(picture_size);
  if (picture.size() == frame) return picture;
  return picture(cv::Rect(0, 0, frame.width, frame.height)).clone();
}

int frames_in_file(const fs::path& path) {
  cv::VideoCapture check(path.string(), cv::CAP_FFMPEG);
  return check.isOpened() ? static_cast<int>(check.get(cv::CAP_PROP_FRAME_COUNT)) : -1;
}

// Writes the picture as the next frame; false when it was skipped.
bool write_frame(cv::VideoWriter& writer, const std::string& path, size_t idx, size_t n,
                 cv::Size picture_size) {
  std::error_code ec;
  if (!fs::exists(fs::path(path), ec)) {
    console::line("[VIDEO EXPORT] Warning: Screenshot not found: " + path);
    return false;
  }
  cv::Mat frame = read_colour(path);
  if (frame.empty()) {
    console::line("[VIDEO EXPORT] Warning: Could not read image: " + path);
    return false;
  }
  writer.write(as_frame(std::move(frame), picture_size));
  console::line("[VIDEO EXPORT] Added frame " + std::to_string(idx) + "/" + std::to_string(n) + ": " +
                fs::path(path).filename().string());
  return true;
}

int write_frames(cv::VideoWriter& writer, const std::vector<ScreenshotRecord>& records,
                 cv::Size picture_size) {
  int written = 0;
  size_t n = records.size();
  for (size_t i = 0; i < n; ++i) {
    if (write_frame(writer, records[i].path, i + 1, n, picture_size)) ++written;
    report_progress(i + 1, n, fs::path(records[i].path).filename().string());
  }
  return written;
}

void write_video(const std::vector<ScreenshotRecord>& records, const fs::path& tmp, const fs::path& output,
                 double duration_per_frame) {
  cv::Mat first = read_colour(records.front().path);
  if (first.empty()) throw ExportError("Could not load first image: " + records.front().path);
  cv::Size picture_size = first.size();
  cv::Size size = even_frame_size(picture_size);
  first.release();
  cv::VideoWriter writer;
  if (size.width > 0 && size.height > 0)
    writer.open(tmp.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 1.0 / duration_per_frame, size, true);
  if (!writer.isOpened()) throw ExportError("Failed to create video writer");
  int written = write_frames(writer, records, picture_size);
  writer.release();
  int stored = frames_in_file(tmp);
  if (stored != written)
    // The encoder does not say why a write failed; a full disk is by far the likeliest cause.
    throw ExportError("Cannot save " + output.string() + ": the video holds " + std::to_string(std::max(stored, 0)) +
                      " of " + std::to_string(written) + " frames; the disk may be full.");
}

}  // namespace

bool mp4_export_available() { return true; }

void _export_as_mp4(const std::vector<ScreenshotRecord>& records, const fs::path& output, double duration_per_frame) {
  // OpenCV opens the file by name and picks the container by its extension.
  platform::NamedTemporary tmp(output, ".mp4");
  write_video(records, tmp.path(), output, duration_per_frame);
  tmp.commit();
  console::line("[VIDEO EXPORT] Video created successfully: " + output.string());
}

}  // namespace clickory::util
