// The MP4 encoder on OpenCV's video writer: pictures read, sized and added as frames.
#include <climits>
#include <exception>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "util/mp4_codec.h"

struct ClickoryMp4Writer {
  cv::VideoWriter writer;
  cv::Size frame;
};

namespace {

cv::Mat read_colour(const char* path) {
  try {
    return cv::imread(path, cv::IMREAD_COLOR);
  } catch (const std::exception&) {
    return {};
  }
}

int picture_size(const char* path, int* width, int* height) {
  cv::Mat picture = read_colour(path);
  if (picture.empty()) return 0;
  *width = picture.cols;
  *height = picture.rows;
  return 1;
}

ClickoryMp4Writer* open(const char* path, int width, int height, double fps) {
  try {
    auto writer = std::make_unique<ClickoryMp4Writer>();
    writer->frame = cv::Size(width, height);
    writer->writer.open(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), fps,
                        writer->frame, true);
    return writer->writer.isOpened() ? writer.release() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Cutting the odd last column and row keeps every pixel sharp, where resampling to the
// even frame size would blur text in every frame.
int add_picture(ClickoryMp4Writer* writer, const char* path, int picture_width,
                int picture_height) {
  try {
    cv::Mat picture = read_colour(path);
    if (picture.empty()) return 0;
    cv::Size size(picture_width, picture_height);
    if (picture.size() != size) cv::resize(picture, picture, size);
    if (picture.size() != writer->frame)
      picture = picture(cv::Rect(0, 0, writer->frame.width, writer->frame.height)).clone();
    writer->writer.write(picture);
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

void close(ClickoryMp4Writer* writer) {
  try {
    writer->writer.release();
  } catch (const std::exception&) {
    // What did not reach the file shows in the frame count read back.
  }
  delete writer;
}

int frames_in_file(const char* path) {
  try {
    cv::VideoCapture check(path, cv::CAP_FFMPEG);
    if (!check.isOpened()) return -1;
    // A picture opens as a "video" whose count is not a number.
    double frames = check.get(cv::CAP_PROP_FRAME_COUNT);
    return frames >= 0 && frames <= INT_MAX ? static_cast<int>(frames) : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

constexpr ClickoryMp4Codec kCodec{picture_size, open, add_picture, close, frames_in_file};

}  // namespace

CLICKORY_MP4_EXPORT const ClickoryMp4Codec* clickory_mp4_codec() { return &kCodec; }
