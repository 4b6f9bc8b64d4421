#pragma once
// A small owning handle for libvips images and the library's one-time start.

#include <stdexcept>
#include <string>

#include <vips/vips.h>

#include "common/rgb_image.h"

namespace clickory::imaging {

// Raised when libvips reports a failure; the text is libvips' own message.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Starts libvips once per process (thread-safe); raises ImageError if it cannot start.
void ensure_vips();

// The most pixels a picture read from a file may have: more than a desktop of several 8K
// screens, far fewer than a lying header can claim in a few bytes. Larger pictures are
// refused before they are decoded, which could otherwise take all memory.
constexpr long long MAX_PICTURE_PIXELS = 100'000'000;

// Whether `image` (of which only the header need have been read) is above MAX_PICTURE_PIXELS.
bool exceeds_picture_limit(VipsImage* image);
// The reason given for such a picture.
std::string picture_limit_reason(VipsImage* image);

// Takes libvips' pending error text (and clears it) as an ImageError.
ImageError vips_failure(const std::string& what);

// Owns one reference to a VipsImage.
class VipsRef {
 public:
  VipsRef() = default;
  explicit VipsRef(VipsImage* image) : image_(image) {}
  VipsRef(const VipsRef&) = delete;
  VipsRef& operator=(const VipsRef&) = delete;
  VipsRef(VipsRef&& other) noexcept : image_(other.release()) {}
  VipsRef& operator=(VipsRef&& other) noexcept;
  ~VipsRef();

  VipsImage* get() const { return image_; }
  VipsImage** out() { reset(); return &image_; }
  VipsImage* release();
  void reset();
  explicit operator bool() const { return image_ != nullptr; }

 private:
  VipsImage* image_ = nullptr;
};

// Wraps the RGB pixels without copying; `pixels` must outlive the result.
VipsRef wrap_rgb(const RgbImage& pixels);
// Renders a 3-band 8-bit image into plain RGB data.
RgbImage to_rgb(VipsImage* image);

}  // namespace clickory::imaging
