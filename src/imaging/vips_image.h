#pragma once
// A small owning handle for libvips images and the library's one-time start.

#include <string>

#include <vips/vips.h>

#include "common/rgb_image.h"
#include "imaging/picture_codec.h"

namespace clickory::imaging {

// Starts libvips once per process (thread-safe); raises ImageError if it cannot start.
void ensure_vips();

// The size of `image`, of which only the header need have been read.
PictureSize size_of(VipsImage* image);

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
