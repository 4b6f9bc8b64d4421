// encode_png of the Windows build: libpng with the settings the Linux build gives libvips
// (zlib level 4, rows unfiltered, 8-bit RGB, not interlaced, the screen's resolution, no other
// metadata). WIC's PNG encoder takes no compression level and is several times slower on a
// desktop shot.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "imaging/picture_codec.h"

namespace clickory::imaging {
namespace {

// What the callbacks share with the encoding frame. libpng leaves a failing call by
// longjmp, so everything it jumps across holds plain data only.
struct PngOutput {
  std::string* bytes;
  bool out_of_memory;
  char error[256];
};

void append(png_structp png, png_bytep data, size_t length) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (output->out_of_memory) return;
  try {
    output->bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::exception&) {
    output->out_of_memory = true;  // told once libpng is done; no exception may cross it
  }
}

// libpng flushes a FILE* of its own unless given this.
void flush(png_structp) {}

[[noreturn]] void fail(png_structp png, png_const_charp message) {
  auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::snprintf(output->error, sizeof output->error, "%s", message);
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Every libpng call, in one frame with nothing to destroy that setjmp brings back to when
// libpng fails. False with libpng's reason in output.error.
bool encode_rows(PngOutput& output, const std::uint8_t* pixels, png_uint_32 width,
                 png_uint_32 height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, fail, ignore_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(output.error, sizeof output.error, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &output, append, flush);
  // As wide and high as PNG allows, as on Linux; libpng's own limit is a million pixels.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Level 4 without row filters: on text-heavy desktops the file is smaller than scrot's and
  // the shot stays well within 1.5 times a bare grab plus deflate.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 4);
  png_set_pHYs(png, info, SCREEN_PIXELS_PER_METRE, SCREEN_PIXELS_PER_METRE, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, pixels + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encode_png(const RgbImage& picture) {
  if (picture.empty()) throw ImageError("cannot encode an empty picture");
  if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * picture.height * 3)
    throw ImageError("cannot encode a picture of " + std::to_string(picture.width) + " x " +
                     std::to_string(picture.height) + " pixels from " +
                     std::to_string(picture.pixels.size()) + " bytes");
  std::string bytes;
  PngOutput output{&bytes, false, {}};
  if (!encode_rows(output, picture.pixels.data(), static_cast<png_uint_32>(picture.width),
                   static_cast<png_uint_32>(picture.height)))
    throw ImageError(std::string("libpng could not write PNG: ") + output.error);
  if (output.out_of_memory) throw ImageError("out of memory for the encoded picture");
  return bytes;
}

}  // namespace clickory::imaging
