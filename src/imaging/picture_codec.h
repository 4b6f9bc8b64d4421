#pragma once
// Picture files and pixels behind one interface: libvips on Linux, the Windows Imaging
// Component and libpng on Windows (CMake picks picture_codec_vips.cpp or picture_codec_wic.cpp
// with png_encoder_libpng.cpp). Everything crossing it is plain data; pictures are 8-bit RGB.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/rgb_image.h"

namespace clickory::imaging {

// A picture that cannot be read, converted or encoded; the text says which and why.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most pixels a picture read from a file may have: more than a desktop of several 8K
// screens, far fewer than a lying header can claim in a few bytes. Larger pictures are
// refused before they are decoded, which could otherwise take all memory.
constexpr long long MAX_PICTURE_PIXELS = 100'000'000;

struct PictureSize {
  int width = 0;
  int height = 0;
};

// Whether a picture of that size is above MAX_PICTURE_PIXELS.
bool exceeds_picture_limit(PictureSize size);
// The reason given for such a picture: "the picture is too large (W x H pixels; ...)".
std::string picture_limit_reason(PictureSize size);

// The path as UTF-8, as messages show it on every system.
std::string display_path(const std::filesystem::path& path);

// Reads a PNG, JPEG, TIFF, GIF or BMP file (WebP where webp_readable()) as 8-bit RGB with
// any transparency laid over white. Raises ImageError: "cannot identify image file '<path>'"
// for a file that is missing, empty, damaged or no such picture, and the limit's reason for
// one above MAX_PICTURE_PIXELS, which is refused from its header alone.
RgbImage read_rgb(const std::filesystem::path& path);

// The pixel size from the file's header, without decoding it; raises ImageError as read_rgb
// does for a file that is no picture (but not for one above the limit).
PictureSize read_picture_size(const std::filesystem::path& path);

// Whether read_rgb can read WebP here (Windows has no WebP decoder without an extension).
bool webp_readable();

// The resolution every PNG we write declares: the screen's 96 dpi, in pixels per metre.
constexpr int SCREEN_PIXELS_PER_METRE = 3780;

// The picture as the bytes of an 8-bit RGB PNG file declaring SCREEN_PIXELS_PER_METRE.
// Raises ImageError.
std::string encode_png(const RgbImage& picture);

// The picture scaled to exactly width x height (a good-quality downscale that averages what
// it drops). Raises ImageError.
RgbImage resize_rgb(const RgbImage& picture, int width, int height);

}  // namespace clickory::imaging
