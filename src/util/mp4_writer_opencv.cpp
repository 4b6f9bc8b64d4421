// MP4 video through OpenCV's video writer, one frame per screenshot.
#include <algorithm>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "platform/new_file.h"
#include "common/console.h"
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
cv::Size even_frame_size(const cv::Mat& first) { return {first.cols & ~1, first.rows & ~1}; }

int frames_in_file(const fs::path& path) {
  cv::VideoCapture check(path.string(), cv::CAP_FFMPEG);
  return check.isOpened() ? static_cast<int>(check.get(cv::CAP_PROP_FRAME_COUNT)) : -1;
}

int write_frames(cv::VideoWriter& writer, const std::vector<ScreenshotRecord>& records, cv::Size size) {
  int written = 0;
  size_t n = records.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& path = records[i].path;
    std::error_code ec;
    if (!fs::exists(fs::path(path), ec)) {
      console::line("[VIDEO EXPORT] Warning: Screenshot not found: " + path);
      continue;
    }
    cv::Mat frame = read_colour(path);
    if (frame.empty()) {
      console::line("[VIDEO EXPORT] Warning: Could not read image: " + path);
      continue;
    }
    if (frame.size() != size) cv::resize(frame, frame, size);
    writer.write(frame);
    ++written;
    console::line("[VIDEO EXPORT] Added frame " + std::to_string(i + 1) + "/" + std::to_string(n) + ": " +
                  fs::path(path).filename().string());
  }
  return written;
}

void write_video(const std::vector<ScreenshotRecord>& records, const fs::path& tmp, const fs::path& output,
                 double duration_per_frame) {
  cv::Mat first = read_colour(records.front().path);
  if (first.empty()) throw ExportError("Could not load first image: " + records.front().path);
  cv::Size size = even_frame_size(first);
  first.release();
  cv::VideoWriter writer;
  if (size.width > 0 && size.height > 0)
    writer.open(tmp.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 1.0 / duration_per_frame, size, true);
  if (!writer.isOpened()) throw ExportError("Failed to create video writer");
  int written = write_frames(writer, records, size);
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
